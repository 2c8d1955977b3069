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

#include "KilledWriter.h"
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
    // Let it report a few saves, then kill it wherever it is (often inside the next save).
    rbtest::KilledWriter run = rbtest::RunAndKill(
        rng,
        [&](const std::function<void(int)>& report) {
          Start();
          for (;;) {
            PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 1);
            if (Prefs::GetStatus().unsavedChanges != 0) continue;
            report(PlayerGlobalInfo::GetCurrency(Currency::Coin));
          }
        },
        lastReported);
    ASSERT_TRUE(run.signalled);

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
