#pragma once
// Runs a check in a child process that sees a small tmpfs mounted over a folder, so a test can fill
// the disk or turn the folder read-only for real. Needs the right to mount (root, or a user
// namespace); where the machine does not allow it the test is skipped with a clear line, or fails
// when CI is set.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace rbtest {

// Failures inside the child: printed to stderr and counted into the exit code.
struct ChildChecks {
  int failures = 0;
  void Expect(bool ok, const std::string& what) {
    if (!ok) {
      ++failures;
      std::fprintf(stderr, "child check failed: %s\n", what.c_str());
    }
  }
};

// Fills the file system of dir until it reports no space; returns the filler's path.
inline std::string FillDisk(const std::string& dir) {
  std::string filler = dir + "/filler";
  std::FILE* f = std::fopen(filler.c_str(), "wb");
  if (!f) return filler;
  std::setvbuf(f, nullptr, _IONBF, 0);
  static const char block[4096] = {};
  while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
  }
  while (std::fwrite(block, 1, 1, f) == 1) {
  }
  std::fclose(f);
  return filler;
}

inline bool RemountReadOnly(const std::string& dir, bool readOnly) {
  return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
}

// Mounts a tmpfs of sizeKiB over dir in a private mount namespace of a child and runs body there.
inline void OnSmallDisk(const std::string& dir, int sizeKiB, const std::function<void(ChildChecks&)>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + std::to_string(sizeKiB) + "k").c_str()) != 0) {
      std::fprintf(stderr, "cannot mount a small tmpfs over %s: %s\n", dir.c_str(), std::strerror(errno));
      _exit(77);
    }
    ChildChecks checks;
    body(checks);
    _exit(checks.failures > 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  if (WEXITSTATUS(status) == 77) {
    if (std::getenv("CI")) FAIL() << "CI is set but this machine does not allow mounting a small tmpfs";
    GTEST_SKIP() << "this machine does not allow mounting a small tmpfs (needs CAP_SYS_ADMIN); skipped";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the child (see the lines above)";
}

}  // namespace rbtest
