#pragma once
// The per-user data directory ($XDG_DATA_HOME/rubble, else ~/.local/share/rubble; --data-dir
// overrides) and the per-installation device identifier kept inside it.
#include <string>

namespace rb {

// Creates the directory on first use.
const std::string& DataDir();
void SetDataDir(const std::string& dir);
// A random identifier made once per installation and stored in the data directory.
const std::string& DeviceId();

}  // namespace rb
