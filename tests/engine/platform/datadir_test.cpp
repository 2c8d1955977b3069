/*
 * Checks that small on-disk records survive damage, a full disk and a writer that was killed. Each
 * test works in its own scratch directory and compares the raw bytes read back with what was put
 * there. The device id test points the shared data directory at its folder and resets it at the
 * end. The full-disk test reports through the checks object it is handed instead of the gtest
 * macros.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "SmallDisk.h"
#include "TestData.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataDir.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up below as a
// content mismatch.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(DataDirTest, DamagedDeviceIdIsKeptBesideItsReplacement) {
  const std::string dir = rbtest::ScratchDir("device-id");
  const fs::path file = fs::path(dir) / "device-id";
  // Records encoded under the old text read back only with it, so it must survive.
  for (const std::string damaged : {"not-an-id\n", "0123456789abcdef0123456789abcdeX\n"}) {
    SCOPED_TRACE(damaged);
    { std::ofstream(file, std::ios::binary) << damaged; }
    // Setting the directory stands in for a restart: in the second round DeviceId() has to look at
    // the freshly damaged file, not answer with the first round's id.
    rb::SetDataDir(dir);
    const std::string id = rb::DeviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(ReadAll(file), id + "\n");
    // Name and content must both match, so the copy kept in the first round is not counted again
    // in the second.
    int kept = 0;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("device-id.broken-", 0) == 0 && ReadAll(e.path()) == damaged) ++kept;
    EXPECT_EQ(kept, 1);
    // The new id is stable across restarts.
    rb::SetDataDir(dir);
    EXPECT_EQ(rb::DeviceId(), id);
  }
  // Two in total means the second kept copy did not overwrite the first.
  int keptTotal = 0;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("device-id.broken-", 0) == 0) ++keptTotal;
  EXPECT_EQ(keptTotal, 2);
  rb::SetDataDir("");
}

// Files other programs read are written whole or not at all, even when the disk fills up.
TEST(AtomicFileTest, AFullDiskLeavesTheOldFileAndNoHalfRecord) {
  const std::string dir = rbtest::ScratchDir("atomic-file");
  rbtest::OnSmallDisk(dir, 128, [&](rbtest::SmallDisk& disk, rbtest::ChildChecks& c) {
    const std::string dump = dir + "/dump.json", lines = dir + "/events.jsonl";
    c.Expect(rb::WriteFileAtomic(dump, "{\"old\": true}\n"), "first write");
    c.Expect(ReadAll(dump) == "{\"old\": true}\n", "first content");
    c.Expect(rb::AppendWhole(lines, "{\"n\": 1}\n"), "first line");
    disk.Fill();

    std::string err;
    c.Expect(!rb::WriteFileAtomic(dump, std::string(64 * 1024, 'x'), &err), "a write that does not fit fails");
    c.Expect(!err.empty(), "and says why");
    c.Expect(ReadAll(dump) == "{\"old\": true}\n", "the old file is untouched");
    c.Expect(!rb::AppendWhole(lines, std::string(64 * 1024, 'y') + "\n"), "an append that does not fit fails");
    c.Expect(ReadAll(lines) == "{\"n\": 1}\n", "no half line is left");
    int leftovers = 0;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".tmp") != std::string::npos) ++leftovers;
    c.Expect(leftovers == 0, "no temporary files are left");
    disk.Free();
    c.Expect(rb::WriteFileAtomic(dump, "{\"new\": true}\n") && ReadAll(dump) == "{\"new\": true}\n", "writes again");
  });
}

TEST(AtomicFileTest, ALineCutShortByAKillIsClosedBeforeTheNextOne) {
  const std::string dir = rbtest::ScratchDir("atomic-lines");
  const std::string lines = dir + "/events.jsonl";
  { std::ofstream(lines, std::ios::binary) << "{\"n\": 1}\n{\"n\": 2, \"cut"; }
  int fd = ::open(lines.c_str(), O_RDWR | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(rb::EndWithNewline(fd));
  EXPECT_TRUE(rb::AppendWhole(fd, "{\"n\": 3}\n"));
  ::close(fd);
  // The cut record stays on a line of its own; without the added newline, record 3 would be glued
  // to it and both would be unreadable.
  EXPECT_EQ(ReadAll(lines), "{\"n\": 1}\n{\"n\": 2, \"cut\n{\"n\": 3}\n");
}

}  // namespace
