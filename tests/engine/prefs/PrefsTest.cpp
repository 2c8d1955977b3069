#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SmallDisk.h"
#include "TestData.h"
#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "engine/prefs/Prefs.h"

namespace fs = std::filesystem;
using rb::Prefs;

namespace {

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per test: ctest runs tests side by side in separate processes.
    dir = rbtest::ScratchDir(std::string("prefs-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    path = dir + "/prefs.sqlite";
  }
  void TearDown() override { Prefs::Close(); }

  void WriteSample() {
    Prefs::SetInt("coins", 1234);
    Prefs::SetFloat("volume", 0.75f);
    Prefs::SetString("name", "Ünïcode name");
    Prefs::SetInt("overwritten", 1);
    Prefs::SetInt("overwritten", 2);
  }
  static void ExpectSample() {
    EXPECT_EQ(Prefs::GetInt("coins", -1), 1234);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume", -1.f), 0.75f);
    EXPECT_EQ(Prefs::GetString("name", "?"), "Ünïcode name");
    EXPECT_EQ(Prefs::GetInt("overwritten", -1), 2);
  }
  // Runs body in a child process that then dies without closing the store.
  void InChildThen(void (*body)(const std::string&), bool sigkill) {
    Prefs::Close();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      body(path);
      if (sigkill) raise(SIGKILL);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (sigkill) {
      ASSERT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
    }
  }

  std::string dir, path;
};

TEST_F(PrefsTest, TypedValuesDefaultsAndDeletes) {
  ASSERT_TRUE(Prefs::Open(path));
  EXPECT_EQ(Prefs::GetInt("missing", 7), 7);
  EXPECT_EQ(Prefs::GetString("missing", "d"), "d");
  EXPECT_FALSE(Prefs::HasKey("missing"));
  WriteSample();
  ExpectSample();
  // A get of another type than the one stored returns the default.
  EXPECT_EQ(Prefs::GetString("coins", "def"), "def");
  EXPECT_FLOAT_EQ(Prefs::GetFloat("coins", 9.f), 9.f);
  EXPECT_EQ(Prefs::GetInt("volume", 3), 3);
  // Changing the type of a key replaces it.
  Prefs::SetString("coins", "many");
  EXPECT_EQ(Prefs::GetInt("coins", -1), -1);
  EXPECT_EQ(Prefs::GetString("coins"), "many");

  Prefs::DeleteKey("coins");
  EXPECT_FALSE(Prefs::HasKey("coins"));
  EXPECT_TRUE(Prefs::HasKey("volume"));
  Prefs::DeleteAll();
  EXPECT_FALSE(Prefs::HasKey("volume"));
  EXPECT_FALSE(Prefs::HasKey("name"));
}

TEST_F(PrefsTest, KeysAndValuesWithSqlTextRoundTrip) {
  ASSERT_TRUE(Prefs::Open(path));
  const std::string nasty[] = {"it's", "\"quoted\"", "a'); DROP TABLE prefs; --", "%_*", std::string("nul\0in", 6), ""};
  for (const auto& k : nasty) Prefs::SetString(k, "v:" + k);
  Prefs::Close();
  ASSERT_TRUE(Prefs::Open(path));
  for (const auto& k : nasty) {
    EXPECT_TRUE(Prefs::HasKey(k)) << k;
    EXPECT_EQ(Prefs::GetString(k), "v:" + k) << k;
  }
  // LIKE-style wildcards in a key delete only that key.
  Prefs::DeleteKey("%_*");
  EXPECT_TRUE(Prefs::HasKey("it's"));
}

TEST_F(PrefsTest, ValuesSurviveCleanCloseAndKilledProcess) {
  ASSERT_TRUE(Prefs::Open(path));
  WriteSample();
  Prefs::Save();
  EXPECT_TRUE(Prefs::HasKey("coins"));
  Prefs::Close();
  ASSERT_TRUE(Prefs::Open(path));
  ExpectSample();

  InChildThen(
      [](const std::string& p) {
        Prefs::Open(p);
        Prefs::SetInt("afterExit", 11);
      },
      false);
  InChildThen(
      [](const std::string& p) {
        Prefs::Open(p);
        Prefs::SetInt("afterKill", 22);
        Prefs::SetString("name", "changed before kill");
      },
      true);
  ASSERT_TRUE(Prefs::Open(path));
  EXPECT_EQ(Prefs::GetInt("afterExit", -1), 11);
  EXPECT_EQ(Prefs::GetInt("afterKill", -1), 22);
  EXPECT_EQ(Prefs::GetString("name"), "changed before kill");
  EXPECT_EQ(Prefs::GetInt("coins", -1), 1234);
}

TEST_F(PrefsTest, UnreadableStoreIsMovedAsideAndDefaultsWork) {
  {
    std::ofstream f(path, std::ios::binary);
    for (int i = 0; i < 400; ++i) f << "this is not a database at all ";
  }
  const auto original = fs::file_size(path);
  int errorsBefore = rb::Log::Count(rb::LogLevel::Error);
  EXPECT_FALSE(Prefs::Open(path));
  EXPECT_EQ(rb::Log::Count(rb::LogLevel::Error), errorsBefore + 1);
  std::string msg = Prefs::LastOpenError();
  EXPECT_NE(msg.find(path), std::string::npos) << msg;

  // The old file is kept byte for byte under a new name that the message names.
  int moved = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind("prefs.sqlite.broken-", 0) == 0 && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos) {
      ++moved;
      EXPECT_EQ(fs::file_size(e.path()), original);
      EXPECT_NE(msg.find(e.path().string()), std::string::npos) << msg;
    }
  }
  EXPECT_EQ(moved, 1);

  EXPECT_EQ(Prefs::GetInt("coins", 5), 5);
  Prefs::SetInt("coins", 6);
  Prefs::Close();
  // The fresh store is a real file again, and every later start says where the old one is kept.
  EXPECT_TRUE(Prefs::Open(path));
  EXPECT_TRUE(Prefs::LastOpenError().empty());
  EXPECT_EQ(Prefs::GetInt("coins", 5), 6);
  Prefs::Status st = Prefs::GetStatus();
  ASSERT_EQ(st.keptAside.size(), 1u);
  EXPECT_EQ(fs::file_size(st.keptAside[0]), original);
}

TEST_F(PrefsTest, DamagedDatabaseIsMovedAside) {
  ASSERT_TRUE(Prefs::Open(path));
  for (int i = 0; i < 500; ++i) Prefs::SetString("key" + std::to_string(i), std::string(200, 'x'));
  Prefs::Close();
  {
    // Scribble over the pages past the header: the file still says it is a database.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096 * 2);
    for (int i = 0; i < 4096 * 4; ++i) f.put(static_cast<char>(0xA5));
  }
  EXPECT_FALSE(Prefs::Open(path));
  EXPECT_FALSE(Prefs::LastOpenError().empty());
  EXPECT_FALSE(Prefs::HasKey("key1"));
  Prefs::SetInt("fresh", 1);
  EXPECT_EQ(Prefs::GetInt("fresh"), 1);
}

TEST_F(PrefsTest, OpensInTheDataDirectoryOnFirstUse) {
  Prefs::Close();
  const std::string before = rb::DataDir();
  rb::SetDataDir(dir);
  Prefs::SetInt("firstUse", 3);
  EXPECT_EQ(Prefs::Path(), path);
  EXPECT_TRUE(fs::exists(path));
  Prefs::Close();
  ASSERT_TRUE(Prefs::Open(path));
  EXPECT_EQ(Prefs::GetInt("firstUse"), 3);
  rb::SetDataDir(before);
}

TEST_F(PrefsTest, AnEmptyFileIsTakenAsNewAndSaidSo) {
  { std::ofstream f(path, std::ios::binary); }
  int warnings = rb::Log::Count(rb::LogLevel::Warning);
  EXPECT_TRUE(Prefs::Open(path));
  EXPECT_TRUE(Prefs::GetStatus().foundEmpty);
  EXPECT_EQ(rb::Log::Count(rb::LogLevel::Warning), warnings + 1);
  EXPECT_NE(rb::Log::Last().find(path), std::string::npos) << rb::Log::Last();
  EXPECT_TRUE(Prefs::SetInt("coins", 1));
  Prefs::Close();
  EXPECT_TRUE(Prefs::Open(path));
  EXPECT_FALSE(Prefs::GetStatus().foundEmpty);
}

// A store whose folder cannot take another byte: the healthy file stays where it is and is read,
// changes wait in memory, and the first change after space comes back writes them all.
TEST_F(PrefsTest, FullDiskKeepsTheFileReadsItAndSavesOnceSpaceReturns) {
  rbtest::OnSmallDisk(dir, 256, [&](rbtest::SmallDisk& disk, rbtest::ChildChecks& c) {
    c.Expect(Prefs::Open(path), "first open");
    Prefs::SetInt("coins", 100);
    Prefs::SetString("name", "Ann");
    Prefs::Close();

    disk.Fill();
    c.Expect(!Prefs::Open(path), "open on a full disk reports a problem");
    Prefs::Status st = Prefs::GetStatus();
    c.Expect(!st.writable, "not writable on a full disk");
    c.Expect(st.openProblem.find("cannot be written") != std::string::npos, "message: " + st.openProblem);
    c.Expect(st.openProblem.find("not be saved") != std::string::npos, "says progress is not saved");
    c.Expect(st.keptAside.empty(), "nothing moved aside");
    c.Expect(fs::exists(path), "the store stays where it is");
    c.Expect(Prefs::GetInt("coins", -1) == 100, "the stored coins read back");
    c.Expect(Prefs::GetString("name") == "Ann", "the stored name reads back");

    c.Expect(!Prefs::SetInt("coins", 150), "a set on a full disk reports it is not saved");
    c.Expect(Prefs::GetInt("coins", -1) == 150, "the change reads back this session");
    st = Prefs::GetStatus();
    c.Expect(st.unsavedChanges == 1 && !st.saveProblem.empty(), "one unsaved change with a reason");

    disk.Free();
    c.Expect(Prefs::SetInt("gems", 2), "the next change after space returns is saved");
    st = Prefs::GetStatus();
    c.Expect(st.writable && st.unsavedChanges == 0 && st.saveProblem.empty(), "all saved again");
    Prefs::Close();
    c.Expect(Prefs::Open(path), "reopens cleanly");
    c.Expect(Prefs::GetInt("coins", -1) == 150 && Prefs::GetInt("gems", -1) == 2, "both changes are on disk");
    c.Expect(Prefs::GetStatus().keptAside.empty(), "still nothing moved aside");

    // The disk filling up in the middle of a session: the writes wait and are retried.
    disk.Fill();
    std::string big(64 * 1024, 'x');
    c.Expect(!Prefs::SetString("big", big), "a write that needs new space fails");
    c.Expect(!Prefs::SetInt("coins", 160), "and so does the next while the disk is full");
    c.Expect(Prefs::GetInt("coins", -1) == 160 && Prefs::GetString("big") == big, "both read back");
    disk.Free();
    c.Expect(Prefs::Save(), "Save writes what waited");
    Prefs::Close();
    c.Expect(Prefs::Open(path), "reopens");
    c.Expect(Prefs::GetInt("coins", -1) == 160 && Prefs::GetString("big") == big, "the waiting writes landed");
    Prefs::Close();
  });
}

// A session that ends on a full disk leaves its last changes in the write-ahead log. The next
// start on the still-full disk either reads them (through a copy elsewhere) or, when it cannot,
// leaves the store untouched: changes made on top of a partial view must never replace them.
TEST_F(PrefsTest, ChangesStuckInTheLogOnAFullDiskAreNeverOverwritten) {
  rbtest::OnSmallDisk(dir, 256, [&](rbtest::SmallDisk& disk, rbtest::ChildChecks& c) {
    c.Expect(Prefs::Open(path), "first open");
    Prefs::SetInt("coins", 40);
    Prefs::SetInt("coins", 50);
    disk.Fill();
    Prefs::Close();

    Prefs::Open(path);
    Prefs::Status st = Prefs::GetStatus();
    int seen = Prefs::GetInt("coins", -1);
    c.Expect(st.retrying ? seen == 50 : !st.writable, "either everything is read, or the store is left alone");
    Prefs::SetInt("coins", seen + 1);
    disk.Free();
    Prefs::SetInt("gems", 1);
    Prefs::Close();

    c.Expect(Prefs::Open(path), "opens once space is back");
    int coins = Prefs::GetInt("coins", -1);
    c.Expect(coins == (st.retrying ? 51 : 50), "stored coins: " + std::to_string(coins));
    Prefs::Close();
  });
}

TEST_F(PrefsTest, ReadOnlyFolderIsReadAndWrittenOnceItIsWritableAgain) {
  rbtest::OnSmallDisk(dir, 1024, [&](rbtest::SmallDisk& disk, rbtest::ChildChecks& c) {
    c.Expect(Prefs::Open(path), "first open");
    Prefs::SetInt("coins", 70);
    Prefs::Close();
    c.Expect(disk.ReadOnly(true), "remount read-only");

    c.Expect(!Prefs::Open(path), "open of a read-only folder reports a problem");
    Prefs::Status st = Prefs::GetStatus();
    c.Expect(!st.writable && st.openProblem.find("read-only") != std::string::npos, "message: " + st.openProblem);
    c.Expect(Prefs::GetInt("coins", -1) == 70, "the stored coins read back");
    c.Expect(!Prefs::SetInt("coins", 71), "a set reports it is not saved");
    c.Expect(Prefs::GetInt("coins", -1) == 71, "the change reads back this session");
    Prefs::Close();  // the change is lost with the session, said in the log; the file is untouched
    c.Expect(Prefs::Open(path) == false && Prefs::GetInt("coins", -1) == 70, "the file still holds 70");

    c.Expect(!Prefs::SetInt("coins", 72), "still read-only");
    c.Expect(disk.ReadOnly(false), "remount read-write");
    c.Expect(Prefs::SetInt("gems", 1), "the next change is saved");
    Prefs::Close();
    c.Expect(Prefs::Open(path), "reopens for writing");
    c.Expect(Prefs::GetInt("coins", -1) == 72 && Prefs::GetInt("gems", -1) == 1, "both changes landed");
    c.Expect(Prefs::GetStatus().keptAside.empty(), "nothing moved aside");
    Prefs::Close();

    // No store yet and a read-only folder: defaults, and the store appears once it can.
    fs::remove(path);
    c.Expect(disk.ReadOnly(true), "remount read-only again");
    c.Expect(!Prefs::Open(path), "cannot create");
    c.Expect(!Prefs::SetInt("coins", 5) && Prefs::GetInt("coins") == 5, "kept in memory");
    c.Expect(disk.ReadOnly(false), "remount read-write again");
    c.Expect(Prefs::SetInt("gems", 6), "saved once the folder is writable");
    Prefs::Close();
    c.Expect(Prefs::Open(path) && Prefs::GetInt("coins") == 5 && Prefs::GetInt("gems") == 6, "both on disk");
    Prefs::Close();

    // A session killed with its last change still in the log, the folder read-only since: the log
    // is read (through a copy elsewhere, as its side files cannot be made here).
    pid_t pid = fork();
    if (pid == 0) {
      Prefs::Open(path);
      Prefs::SetInt("coins", 90);
      raise(SIGKILL);
    }
    waitpid(pid, nullptr, 0);
    fs::remove(path + "-shm");
    c.Expect(fs::exists(path + "-wal") && fs::file_size(path + "-wal") > 0, "the change is in the log");
    c.Expect(disk.ReadOnly(true), "remount read-only a third time");
    c.Expect(!Prefs::Open(path), "read-only once more");
    c.Expect(Prefs::GetStatus().retrying && Prefs::GetInt("coins") == 90, "the change in the log is read");
    Prefs::Close();
    c.Expect(disk.ReadOnly(false), "remount read-write a third time");
  });
}

}  // namespace
