/*
 * Chooses and creates the data directory, and keeps a random device id in a file inside it. Both
 * values are cached in globals guarded by one mutex; an empty string means not determined yet.
 * DeviceId builds on DataDir, and changing the directory drops the cached id so that it is read
 * again from the new place.
 */
#include "engine/platform/DataDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "engine/core/Log.h"

namespace rb {
namespace fs = std::filesystem;
namespace {
std::mutex g_mutex;
std::string g_dir;
std::string g_deviceId;

std::string DefaultDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "rubble").string();
  if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local" / "share" / "rubble").string();
  return (fs::temp_directory_path() / "rubble").string();
}

bool ValidId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
}  // namespace

const std::string& DataDir() {
  std::lock_guard lock(g_mutex);
  if (g_dir.empty()) g_dir = DefaultDir();
  std::error_code ec;
  fs::create_directories(g_dir, ec);
  if (ec) Log::Error("cannot create the data directory ", g_dir, ": ", ec.message());
  return g_dir;
}

void SetDataDir(const std::string& dir) {
  std::lock_guard lock(g_mutex);
  g_dir = dir;
  g_deviceId.clear();
}

const std::string& DeviceId() {
  // DataDir takes g_mutex itself and the mutex is not recursive, so this call must come before the
  // lock or it would deadlock.
  const std::string dir = DataDir();
  std::lock_guard lock(g_mutex);
  if (!g_deviceId.empty()) return g_deviceId;
  fs::path file = fs::path(dir) / "device-id";
  {
    std::ifstream in(file);
    std::string s;
    if (in >> s && ValidId(s)) {
      g_deviceId = s;
      return g_deviceId;
    }
    // A file that opened but held no valid id is damaged; one that did not open is normal on a
    // first run and gets no warning.
    if (in.is_open()) Log::Warning("device id file ", file.string(), " is damaged; making a new id");
  }
  std::random_device rd;
  std::mt19937_64 rng((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
  static const char* hex = "0123456789abcdef";
  std::string id(32, '0');
  // The low four bits pick one hex digit: 0x2b & 15 is 11, which gives 'b'.
  for (char& c : id) c = hex[rng() & 15];
  // Write to a temporary file and rename so a crash never leaves half an id.
  fs::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << id << "\n";
  }
  // The block above has closed the stream, so the text is flushed before the rename. If the rename
  // fails, the id still serves for this run.
  std::error_code ec;
  fs::rename(tmp, file, ec);
  if (ec) Log::Error("cannot store the device id in ", file.string(), ": ", ec.message());
  g_deviceId = id;
  return g_deviceId;
}

}  // namespace rb
