// The on-screen notice says what the log says about saved progress.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestData.h"
#include "engine/platform/DataDir.h"
#include "engine/prefs/Prefs.h"
#include "game/common/KeyValueStore.h"
#include "game/common/PrefsStore.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/ui/SaveNotice.h"

using namespace rb;

namespace {

// Damages a prefs store on purpose and reads what SaveNotice says at each stage. The single test
// takes one data folder through a healthy open, a refused one, a fresh reopen and an unreadable
// wallet, so each stage builds on the one before. Joined puts the lines into one string to search,
// empty when there is no notice.
std::string Joined() {
  std::string all;
  for (const std::string& l : SaveNotice::Lines()) all += l + "\n";
  return all;
}

TEST(SaveNoticeTest, TellsOfAMovedStoreTheKeptCopyAndAnUnreadableWallet) {
  const std::string dir = rbtest::ScratchDir("save-notice");
  const std::string path = dir + "/prefs.sqlite";
  SetDataDir(dir);
  PrefsStore store;
  SetKeyValueStore(&store);
  PlayerGlobalInfo::Reset();

  ASSERT_TRUE(Prefs::Open(path));
  PlayerGlobalInfo::Load();
  EXPECT_EQ(Joined(), "") << "nothing to tell on a healthy store";

  // The store is closed before its file is overwritten, and the braces end the stream so the bytes
  // are written out before Open reads them.
  Prefs::Close();
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(5000, 'z'); }
  ASSERT_FALSE(Prefs::Open(path));
  std::string moved = Prefs::GetStatus().movedTo;
  ASSERT_FALSE(moved.empty());
  std::string name = moved.substr(moved.rfind('/') + 1);
  EXPECT_NE(Joined().find("moved to " + name), std::string::npos) << Joined();

  // The next start on the fresh store still points at the kept copy.
  Prefs::Close();
  ASSERT_TRUE(Prefs::Open(path));
  EXPECT_NE(Joined().find("kept in the data folder as " + name), std::string::npos) << Joined();

  Prefs::SetString(PlayerGlobalInfo::KEY, "not a wallet");
  // Clears the wallet in memory, so Load has to face the bad text.
  PlayerGlobalInfo::Reset();
  PlayerGlobalInfo::Load();
  EXPECT_NE(Joined().find("wallet could not be read"), std::string::npos) << Joined();
  EXPECT_NE(Joined().find("empty wallet"), std::string::npos) << Joined();
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 1);
  EXPECT_NE(Joined().find("PlayerGlobalInfo_Unreadable"), std::string::npos) << Joined();

  Prefs::Close();
  PlayerGlobalInfo::Reset();
  SetKeyValueStore(nullptr);
  SetDataDir("");
}

}  // namespace
