/*
 * Writes files so that readers see complete content, either by replacing a file through a renamed
 * temporary or by appending a record in one write. Failures are reported through errno, which is
 * why cleanup steps save and restore it before the message is built.
 */
#include "engine/platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace rb {
namespace {

// write may take only part of the data or be interrupted by a signal, so this loops until nothing
// is left.
bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Fail(std::string* err, const std::string& what) {
  if (err) *err = what + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* err) {
  namespace fs = std::filesystem;
  fs::path target(path);
  // Unique per process and call, so two writers never share a temporary file.
  static std::atomic<unsigned> counter{0};
  // Sits in the target's own folder because rename cannot cross file systems.
  std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(err, "cannot create " + tmp);
  // The flush must come before the rename, or a crash could leave the new name pointing at data
  // that never reached the disk.
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  int saved = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = saved;
    return Fail(err, "cannot write " + tmp);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return Fail(err, "cannot rename " + tmp + " to " + path);
  }
  // The rename itself reaches the disk with the folder.
  std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the file is already in place, so a folder that cannot be opened is not an error.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool AppendWhole(int fd, std::string_view record, std::string* err) {
  // Remembers the old length for the rollback; it is -1 on a descriptor that cannot seek, and then
  // nothing is cut.
  off_t before = ::lseek(fd, 0, SEEK_END);
  ssize_t n = ::write(fd, record.data(), record.size());
  if (n >= 0 && static_cast<std::size_t>(n) == record.size()) return true;
  // A short write sets no errno, so a full disk is reported in its place.
  int saved = n < 0 ? errno : ENOSPC;
  // A short append (full disk) would leave half a record: cut it off again.
  if (n > 0 && before >= 0) (void)::ftruncate(fd, before);
  errno = saved;
  return Fail(err, "cannot append a record");
}

bool AppendWhole(const std::string& path, std::string_view record, std::string* err) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(err, "cannot open " + path);
  bool ok = AppendWhole(fd, record, err);
  ::close(fd);
  return ok;
}

bool EndWithNewline(int fd) {
  off_t end = ::lseek(fd, 0, SEEK_END);
  // An empty file needs no newline and succeeds; a failed seek gives -1 and returns false.
  if (end <= 0) return end == 0;
  char last = 0;
  // Needs a descriptor that is also open for reading. pread leaves the offset at the end, where
  // the newline is then written.
  if (::pread(fd, &last, 1, end - 1) != 1) return false;
  return last == '\n' || ::write(fd, "\n", 1) == 1;
}

}  // namespace rb
