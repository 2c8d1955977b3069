// rubble-vox as modders and the build use it: output lines, exit status, errors on stderr.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "TestData.h"

namespace {

struct Result {
  // The exit code, or -1 if the command did not exit normally.
  int status;
  std::string out, err;
};

Result RunVox(const std::string& args) {
  static int n = 0;
  // Per process and call: ctest runs the cases of this file side by side.
  std::string dir = rbtest::ScratchDir("voxtool-run-" + std::to_string(getpid()) + "-" + std::to_string(n++));
  // The shell sends the two streams to separate files, so a test can tell output lines from error
  // messages.
  std::string cmd = std::string(RUBBLE_BINARY_DIR) + "/tools/voxtool/rubble-vox " + args + " >" + dir + "/out 2>" + dir + "/err";
  int rc = std::system(cmd.c_str());
  auto slurp = [](const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // Only a normal exit has an exit code to extract. The -1 for other endings can never be mistaken
  // for success.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir + "/out"), slurp(dir + "/err")};
}

std::string Vox(const char* name) { return rbtest::SharedDir() + "/testdata/vox/" + name; }

}  // namespace

TEST(RubbleVox, InfoAndMesh) {
  RBTEST_NEEDS_SHARED_DATA();
  Result r = RunVox("info " + Vox("Yugu.vox"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "version 150 models 10");
  // The newlines on both sides pin the whole line, so a count of 240 would not match.
  EXPECT_NE(r.out.find("\nmodel 1 size 3 2 4 voxels 24\n"), std::string::npos) << r.out;

  // Each face of the box merges into one quad, with 4 vertices and 2 triangles: 6 faces give 24
  // and 12.
  r = RunVox("mesh " + Vox("hierarchy.vox") + " --model 2");  // a solid 4x4x4 box
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "quads 6 vertices 24 triangles 12\n");

  // The file has ten models counted from 0, so 10 is the first index past the end.
  r = RunVox("mesh " + Vox("Yugu.vox") + " --model 10");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("model 10 does not exist"), std::string::npos) << r.err;
}

TEST(RubbleVox, BakeThenCheck) {
  RBTEST_NEEDS_SHARED_DATA();
  std::string dir = rbtest::ScratchDir("voxtool-bake");
  Result r = RunVox("bake " + Vox("chr_mailman.vox") + " " + dir + "/mailman.rbm");
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunVox("check " + dir + "/mailman.rbm");
  EXPECT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test. What follows the voxel count is left open.
  EXPECT_EQ(r.out.rfind("ok size 12 6 11 voxels 300", 0), 0u) << r.out;

  {  // damage one byte in the middle
    // Opening for both reading and writing keeps the existing content, where writing alone would
    // truncate it. The block closes the file so that the changed byte is on disk before the check
    // runs.
    std::fstream f(dir + "/mailman.rbm", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(60);
    f.put('\x7f');
  }
  r = RunVox("check " + dir + "/mailman.rbm");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("mailman.rbm: byte"), std::string::npos) << r.err;
}

TEST(RubbleVox, BadInputFails) {
  RBTEST_NEEDS_SHARED_DATA();
  std::string dir = rbtest::ScratchDir("voxtool-bad");
  {
    std::ofstream f(dir + "/junk.vox");
    f << "this is not a vox file";
  }
  // Covers junk content, a missing file, a wrong file type, an unknown command and an option
  // without its value. Each has to fail with its own message on stderr.
  struct Case {
    std::string args, errorMentions;
  } cases[] = {
      {"info " + dir + "/junk.vox", "junk.vox: header at byte 0"},
      {"info " + dir + "/missing.vox", "cannot open"},
      {"check " + Vox("ball.vox"), "bad magic"},
      {"frobnicate x", "usage"},
      {"mesh " + Vox("ball.vox") + " --model", "usage"},
  };
  for (auto& c : cases) {
    Result r = RunVox(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.err.find(c.errorMentions), std::string::npos) << c.args << ": " << r.err;
  }
}

TEST(RubbleVox, QueryCountsCellsAndCubes) {
  RBTEST_NEEDS_SHARED_DATA();
  // NumberCube is a solid 40^3 model.
  struct Case {
    std::string args, out;
  };
  // The counts fit cells whose distance from the centre is strictly less than the radius: 93
  // whole-number points lie closer than 3, and radius 0 excludes even the centre. At scale 2 a
  // cube holds 2 * 2 * 2 = 8 cells, so 4 cubes make 32 cells. At the corner only the 8 points with
  // no negative coordinate exist.
  for (const Case& c : std::vector<Case>{{"--at 20 20 20 --radius 3", "cells 93 cubes 93\n"},
                                          {"--at 20 20 20 --radius 3 --destruct-scale 2", "cells 32 cubes 4\n"},
                                          {"--radius 3 --at 19.6 20.4 20.5", "cells 93 cubes 93\n"},  // rounds to 20
                                          {"--at 0 0 0 --radius 2", "cells 8 cubes 8\n"},            // a corner
                                          {"--at 20 20 20 --radius 0", "cells 0 cubes 0\n"}}) {
    SCOPED_TRACE(c.args);
    Result r = RunVox("query " + Vox("NumberCube.vox") + " " + c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // In order: a missing coordinate, no radius, a zero scale and a coordinate that is not a number.
  for (const char* bad : {"--at 1 2 --radius 3", "--at 1 2 3", "--at 1 2 3 --radius 3 --destruct-scale 0",
                          "--at x 2 3 --radius 3"}) {
    SCOPED_TRACE(bad);
    Result r = RunVox(std::string("query ") + Vox("NumberCube.vox") + " " + bad);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("usage"), std::string::npos);
  }
}
