// The wallet on a real store under hostile conditions: a writer killed in the middle of saves, a
// full disk and a read-only data folder. No coin reported saved may be lost, and a healthy store
// is never replaced by an empty wallet.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "SmallDisk.h"
#include "TestData.h"
#include "engine/platform/DataDir.h"
#include "engine/prefs/Prefs.h"
#include "game/common/KeyValueStore.h"
#include "game/common/PrefsStore.h"
#include "game/economy/PlayerGlobalInfo.h"

using namespace rb;
namespace fs = std::filesystem;

namespace {

class WalletStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = rbtest::ScratchDir(std::string("wallet-storage-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    path = dir + "/prefs.sqlite";
    SetDataDir(dir);
    SetKeyValueStore(&prefs);
    PlayerGlobalInfo::Reset();
  }
  void TearDown() override {
    Prefs::Close();
    PlayerGlobalInfo::Reset();
    SetKeyValueStore(nullptr);
    SetDataDir("");
  }
  // A process start: the store opens and the wallet loads from it.
  void Start() {
    Prefs::Close();
    Prefs::Open(path);
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
  }
  PrefsStore prefs;
  std::string dir, path;
};

// A writer process earns coins one at a time and reports each balance once the store says it is
// on disk; it is killed at a random moment. Whatever it reported must be there at the next start.
TEST_F(WalletStorageTest, KilledWriterNeverLosesACoinItReportedSaved) {
  Start();
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 1);
  Prefs::Close();
  std::mt19937 rng(20);
  int lastReported = 1;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Start();
      for (;;) {
        PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 1);
        if (Prefs::GetStatus().unsavedChanges != 0) continue;
        int v = PlayerGlobalInfo::GetCurrency(Currency::Coin);
        if (write(fds[1], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) _exit(3);
      }
    }
    close(fds[1]);
    // Let it report a few saves, then kill it wherever it is (often inside the next save).
    int wanted = std::uniform_int_distribution<int>(1, 6)(rng);
    int v = 0;
    for (int i = 0; i < wanted && read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v); ++i) lastReported = v;
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) lastReported = v;
    close(fds[0]);

    Start();
    ASSERT_TRUE(Prefs::LastOpenError().empty()) << Prefs::LastOpenError();
    ASSERT_FALSE(PlayerGlobalInfo::RecordUnreadable()) << PlayerGlobalInfo::UnreadableReason();
    int coins = PlayerGlobalInfo::GetCurrency(Currency::Coin);
    // At most the one save in flight when the kill came may be there beyond the last report.
    ASSERT_GE(coins, lastReported);
    ASSERT_LE(coins, lastReported + 1);
    lastReported = coins;
    Prefs::Close();
  }
}

TEST_F(WalletStorageTest, FullDiskOrReadOnlyFolderShowsTheStoredWalletAndLosesNoCoin) {
  rbtest::OnSmallDisk(dir, 256, [&](rbtest::SmallDisk& disk, rbtest::ChildChecks& c) {
    Start();
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 40);

    // Full disk: the wallet reads what is stored, earns in memory and saves when space returns.
    // (The last session's change may still sit in the store's log; when the full disk leaves no
    // way to read it, the store is left untouched and the wallet shows nothing of it.)
    disk.Fill();
    Start();
    bool complete = Prefs::GetStatus().retrying;
    c.Expect(!PlayerGlobalInfo::RecordUnreadable(), "the wallet reads on a full disk");
    c.Expect(!complete || PlayerGlobalInfo::GetCurrency(Currency::Coin) == 40, "the stored coins show on a full disk");
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 5);
    c.Expect(Prefs::GetStatus().unsavedChanges == 1, "the change waits");
    disk.Free();
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 5);
    c.Expect(Prefs::GetStatus().unsavedChanges == 0 || !complete, "saved once space returns");
    Start();
    c.Expect(PlayerGlobalInfo::GetCurrency(Currency::Coin) == (complete ? 50 : 40),
             "every coin saved is there at the next start: " + std::to_string(PlayerGlobalInfo::GetCurrency(Currency::Coin)));
    c.Expect(Prefs::GetStatus().keptAside.empty(), "the store was never moved aside");
    if (!complete) {
      PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 10);
      Start();
    }

    // Read-only folder: the stored wallet shows, nothing is written, nothing is moved.
    Prefs::Close();
    c.Expect(disk.ReadOnly(true), "remount read-only");
    Start();
    c.Expect(PlayerGlobalInfo::GetCurrency(Currency::Coin) == 50, "the stored coins show read-only");
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 1);
    c.Expect(PlayerGlobalInfo::GetCurrency(Currency::Coin) == 51, "earning still works this session");
    Prefs::Close();
    c.Expect(disk.ReadOnly(false), "remount read-write");
    Start();
    c.Expect(PlayerGlobalInfo::GetCurrency(Currency::Coin) == 50, "the store still holds its wallet");
    c.Expect(Prefs::GetStatus().keptAside.empty(), "nothing moved aside");
    Prefs::Close();
  });
}

}  // namespace
