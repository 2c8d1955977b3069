// feel: plays the feel sessions on the living room and prints one table (see Feel.h).
//
//   feel                 every session once; exit 1 when a target is missed
//   feel --twice         every session twice; also exit 1 when the two runs differ
//   feel --session NAME  one session only (repeatable)
//
// Each session runs in a child process of its own, so every one starts from a fresh game.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tools/feel/Feel.h"

namespace {

// The row of one session played in a child process, as its fingerprint plus its table line
// fields; false when the child failed.
bool RunChild(const std::string& name, const std::string& scratch, feel::Row& out, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "pipe failed";
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    error = "fork failed";
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    std::string msg;
    int code = 0;
    try {
      feel::Row r = feel::PlaySession(name, scratch);
      // Plain fields, one per line, in a fixed order.
      char buf[1024];
      std::snprintf(buf, sizeof buf, "%s\n%s\n%.17g\n%ld\n%.17g\n%ld\n%ld\n%ld\n%ld\n%.17g\n%.17g\n%.17g\n%s\n%d\n",
                    r.session.c_str(), r.weapon.c_str(), r.seconds, r.voxels, r.sofaShare, r.pieces, r.fallen, r.cubes,
                    r.coins, r.progress, r.roomShare, r.measure, r.target.c_str(), r.met ? 1 : 0);
      msg = buf;
    } catch (const std::exception& e) {
      msg = std::string("!") + e.what() + "\n";
      code = 1;
    }
    ssize_t w = write(fds[1], msg.data(), msg.size());
    (void)w;
    close(fds[1]);
    _exit(code);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!text.empty() && text[0] == '!') {
    error = text.substr(1);
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "the session's process ended abnormally";
    return false;
  }
  std::vector<std::string> f;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) f.push_back(text.substr(at, nl - at));
  if (f.size() != 14) {
    error = "the session's process gave no result";
    return false;
  }
  out.session = f[0];
  out.weapon = f[1];
  out.seconds = std::stod(f[2]);
  out.voxels = std::stol(f[3]);
  out.sofaShare = std::stod(f[4]);
  out.pieces = std::stol(f[5]);
  out.fallen = std::stol(f[6]);
  out.cubes = std::stol(f[7]);
  out.coins = std::stol(f[8]);
  out.progress = std::stod(f[9]);
  out.roomShare = std::stod(f[10]);
  out.measure = std::stod(f[11]);
  out.target = f[12];
  out.met = f[13] == "1";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool twice = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--twice") == 0) {
      twice = true;
    } else if (std::strcmp(argv[i], "--session") == 0 && i + 1 < argc) {
      names.push_back(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: feel [--twice] [--session NAME]...\nsessions:");
      for (auto& n : feel::SessionNames()) std::fprintf(stderr, " %s", n.c_str());
      std::fprintf(stderr, "\n");
      return 2;
    }
  }
  if (names.empty()) names = feel::SessionNames();
  rb::Log::SetStderrLevel(rb::LogLevel::Error);
  const std::string scratch =
      (std::filesystem::temp_directory_path() / ("rubble-feel-" + std::to_string(getpid()))).string();
  bool ok = true;
  std::vector<feel::Row> runs[2];
  for (int run = 0; run < (twice ? 2 : 1); ++run)
    for (const std::string& n : names) {
      feel::Row r;
      std::string error;
      if (!RunChild(n, scratch + "/" + n + "-" + std::to_string(run), r, error)) {
        std::fprintf(stderr, "feel: session %s failed: %s\n", n.c_str(), error.c_str());
        return 1;
      }
      runs[run].push_back(r);
      ok = ok && r.met;
    }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  std::fputs(feel::Table(runs[0]).c_str(), stdout);
  if (twice) {
    bool same = true;
    for (std::size_t i = 0; i < runs[0].size(); ++i)
      if (feel::Fingerprint(runs[0][i]) != feel::Fingerprint(runs[1][i])) {
        same = false;
        std::printf("run 1: %s\nrun 2: %s\n", feel::Fingerprint(runs[0][i]).c_str(), feel::Fingerprint(runs[1][i]).c_str());
      }
    std::printf("second run: %s\n", same ? "identical" : "DIFFERENT");
    ok = ok && same;
  }
  std::printf("targets: %s\n", ok ? "all met" : "not all met");
  return ok ? 0 : 1;
}
