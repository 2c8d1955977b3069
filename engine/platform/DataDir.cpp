#include "engine/platform/DataDir.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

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
std::string NewId() {
  std::random_device rd;
  std::mt19937_64 rng((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
  static const char* hex = "0123456789abcdef";
  std::string id(32, '0');
  for (char& c : id) c = hex[rng() & 15];
  return id;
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
    if (in.is_open()) {
      // Records encoded under the old id read back only with it: keep its text beside the new one.
      in.close();
      std::error_code ec;
      fs::path kept = file;
      kept += ".broken-" + std::to_string(static_cast<long long>(std::time(nullptr)));
      for (int n = 2; fs::exists(kept, ec); ++n) {
        kept = file;
        kept += ".broken-" + std::to_string(static_cast<long long>(std::time(nullptr))) + "-" + std::to_string(n);
      }
      fs::rename(file, kept, ec);
      if (ec) {
        // Nothing is written over the old file if it cannot be kept: this session uses a new id
        // in memory only.
        Log::Error("device id file ", file.string(), " is damaged and cannot be kept aside (", ec.message(),
                   "); using a new id for this session only");
        g_deviceId = NewId();
        return g_deviceId;
      }
      Log::Warning("device id file ", file.string(), " is damaged; kept it as ", kept.string(), " and made a new id");
    }
  }
  std::string id = NewId();
  // Whole or not at all, so a crash or a full disk never leaves half an id.
  std::string err;
  if (!WriteFileAtomic(file.string(), id + "\n", &err))
    Log::Error("cannot store the device id in ", file.string(), ": ", err, "; it holds for this session only");
  g_deviceId = id;
  return g_deviceId;
}

}  // namespace rb
