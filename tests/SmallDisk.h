#pragma once
// Runs a check in a child process whose folder can be filled up or turned read-only for real.
// Where the machine allows mounts (root with CAP_SYS_ADMIN) the folder is a small tmpfs in a private
// mount namespace: filling writes a filler file until the disk reports no space, read-only is a
// read-only remount. Elsewhere the failures are injected by the kernel for an unprivileged process:
// "full" is a file size limit of zero growth (RLIMIT_FSIZE, so every write that grows a file fails
// as on a full disk) and read-only is a folder and files without write permission (a root child
// without the right to mount first becomes the user nobody). RUBBLE_TEST_NO_MOUNT=1 forces the
// second way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

class SmallDisk {
 public:
  SmallDisk(std::string dir, bool mounted) : dir_(std::move(dir)), mounted_(mounted) {}
  bool mounted() const { return mounted_; }

  // Until Free(), no write that needs more room succeeds.
  void Fill() {
    if (mounted_) {
      std::FILE* f = std::fopen((dir_ + "/filler").c_str(), "wb");
      if (!f) return;
      std::setvbuf(f, nullptr, _IONBF, 0);
      static const char block[4096] = {};
      while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
      }
      while (std::fwrite(block, 1, 1, f) == 1) {
      }
      std::fclose(f);
    } else {
      // Files may keep their size but not grow, as on a disk with no free block.
      signal(SIGXFSZ, SIG_IGN);
      rlimit l{};
      getrlimit(RLIMIT_FSIZE, &l);
      l.rlim_cur = 0;
      setrlimit(RLIMIT_FSIZE, &l);
    }
  }
  void Free() {
    if (mounted_) {
      std::remove((dir_ + "/filler").c_str());
    } else {
      rlimit l{};
      getrlimit(RLIMIT_FSIZE, &l);
      l.rlim_cur = l.rlim_max;
      setrlimit(RLIMIT_FSIZE, &l);
    }
  }
  // Nothing in the folder can be written or created while on.
  bool ReadOnly(bool on) {
    if (mounted_) return mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | (on ? MS_RDONLY : 0), nullptr) == 0;
    bool ok = true;
    for (auto& e : std::filesystem::directory_iterator(dir_))
      ok &= chmod(e.path().c_str(), on ? 0444 : 0644) == 0;
    return chmod(dir_.c_str(), on ? 0555 : 0755) == 0 && ok;
  }

 private:
  std::string dir_;
  bool mounted_;
};

// Runs body in a child with dir as a SmallDisk of about sizeKiB.
inline void OnSmallDisk(const std::string& dir, int sizeKiB, const std::function<void(SmallDisk&, ChildChecks&)>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const char* noMount = std::getenv("RUBBLE_TEST_NO_MOUNT");
    bool mounted = !(noMount && *noMount) && unshare(CLONE_NEWNS) == 0 &&
                   mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + std::to_string(sizeKiB) + "k").c_str()) == 0;
    if (!mounted && geteuid() == 0) {
      // Root passes any permission check: play an ordinary user for the rest of the child.
      if (chown(dir.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
        std::fprintf(stderr, "cannot mount a tmpfs nor drop root to inject failures: %s\n", std::strerror(errno));
        _exit(77);
      }
    }
    std::fprintf(stderr, "small disk: %s\n", mounted ? "tmpfs" : "injected failures (file size limit, permissions)");
    SmallDisk disk(dir, mounted);
    ChildChecks checks;
    body(disk, checks);
    _exit(checks.failures > 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this machine allows neither a tmpfs mount nor dropping root; skipped";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the child (see the lines above)";
}

}  // namespace rbtest
