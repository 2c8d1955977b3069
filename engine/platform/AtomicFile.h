#pragma once
// Files other programs read (dumps, screenshots, exported models, the device id) are written
// whole or not at all: the bytes go to a temporary name beside the target, are flushed to disk,
// and only then renamed over it. A kill or a full disk leaves the old file (or none), never half
// of a new one.
#include <string>
#include <string_view>

namespace rb {

// True when path now holds exactly data; otherwise err (if given) says why and the target is
// untouched.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* err = nullptr);

// Appends one whole record to a file in a single write, so a kill never leaves half a line for
// the next reader (analytics lines). True when every byte was written.
bool AppendWhole(const std::string& path, std::string_view record, std::string* err = nullptr);

}  // namespace rb
