#pragma once
// Crash-safety harness: a writer runs in a forked child and reports through a pipe each value it
// knows is on disk; after a random 1 to 6 reports the child is killed with SIGKILL wherever it is
// (often in the middle of the next save). The caller then reopens the store and checks that
// nothing reported saved was lost.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

namespace rbtest {

struct KilledWriter {
  bool waited = false;     // the child was reaped
  bool signalled = false;  // it died of the kill rather than finishing its work first
};

// `writer(report)` runs in the child; `lastReported` takes every value the child reported.
inline KilledWriter RunAndKill(std::mt19937& rng, const std::function<void(const std::function<void(int)>&)>& writer,
                               int& lastReported) {
  KilledWriter out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return out;
  }
  if (pid == 0) {
    close(fds[0]);
    writer([&](int v) {
      if (write(fds[1], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) _exit(3);
    });
    _exit(0);
  }
  close(fds[1]);
  const int wanted = std::uniform_int_distribution<int>(1, 6)(rng);
  int v = 0;
  for (int i = 0; i < wanted && read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v); ++i) lastReported = v;
  kill(pid, SIGKILL);
  int status = 0;
  out.waited = waitpid(pid, &status, 0) == pid;
  out.signalled = out.waited && WIFSIGNALED(status);
  while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) lastReported = v;
  close(fds[0]);
  return out;
}

}  // namespace rbtest
