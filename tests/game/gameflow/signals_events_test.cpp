// Broadcast events: raise order, duplicates, and subscription changes during a raise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/SignalHub.h"
#include "game/common/WorldEventSystem.h"

using namespace rb;

namespace {

// Neither call may leave an empty entry behind for a name that nobody listens to. The check uses
// count(), which looks the name up without inserting it.
TEST(WorldEventSystemTest, TriggerAndRemoveOfUnknownNamesCreateNoEntry) {
  WorldEventSystem::Trigger("nobody");
  WorldEventSystem::RemoveListener("nobody", 1);
  EXPECT_EQ(WorldEventSystem::impactEvent.count("nobody"), 0u);
}

TEST(WorldEventSystemTest, DuplicatesCountAndEntriesOutliveTheirListeners) {
  struct Quest {
    int n = 0;
    void Count() { ++n; }
  } q;
  const std::string name = "BreakWindow";
  WorldEventSystem::AddListener(name, &q, &Quest::Count);
  WorldEventSystem::AddListener(name, &q, &Quest::Count);
  WorldEventSystem::Trigger(name);
  // The same object and method added twice is held as two subscriptions, so one Trigger calls
  // Count twice. The RemoveListener below takes away just one of them, and the next Trigger brings
  // n from 2 to 3.
  EXPECT_EQ(q.n, 2);
  WorldEventSystem::RemoveListener(name, &q, &Quest::Count);
  WorldEventSystem::Trigger(name);
  EXPECT_EQ(q.n, 3);
  WorldEventSystem::Trigger("breakwindow");  // names are case-sensitive
  EXPECT_EQ(q.n, 3);
  WorldEventSystem::RemoveListener(name, &q, &Quest::Count);
  WorldEventSystem::RemoveListener(name, &q, &Quest::Count);  // not subscribed: no change
  // The entry stays in the map after its last listener has left, with a listener count of 0.
  EXPECT_EQ(WorldEventSystem::impactEvent.count(name), 1u);
  EXPECT_EQ(WorldEventSystem::impactEvent[name].Count(), 0u);
  // impactEvent is static and would carry this entry into later tests.
  WorldEventSystem::impactEvent.erase(name);
}

// A quest that leaves inside its own handler, as the destroy-combo quest does.
struct ComboQuest {
  std::vector<std::string>* log;
  std::string name;
  void OnChange(Currency, int delta) {
    log->push_back(name + ":" + std::to_string(delta));
    // Remove finds the subscription by the same object and method that were given to Add. It runs
    // while Raise is still going through the listeners.
    SignalHub::OnCurrencyChange.Remove(this, &ComboQuest::OnChange);
  }
};

TEST(SignalHubTest, ListenersOfARaiseAreThoseSubscribedWhenItBegan) {
  std::vector<std::string> log;
  SignalHub::OnCurrencyChange.Raise(static_cast<Currency>(0), 5);  // no listeners: nothing happens
  ComboQuest quest{&log, "quest"};
  SignalHub::OnCurrencyChange.Add([&](Currency, int d) { log.push_back("first:" + std::to_string(d)); });
  SignalHub::OnCurrencyChange.Add(&quest, &ComboQuest::OnChange);
  bool addedLate = false;
  SignalHub::OnCurrencyChange.Add([&](Currency c, int d) {
    log.push_back("last:" + std::to_string(static_cast<int>(c)) + "," + std::to_string(d));
    if (!addedLate) {  // subscribes a newcomer during the first raise
      addedLate = true;
      SignalHub::OnCurrencyChange.Add([&](Currency, int) { log.push_back("late"); });
    }
  });
  SignalHub::OnCurrencyChange.Raise(static_cast<Currency>(1), -30);
  // The quest still gets this raise because it leaves after logging, and its leaving does not make
  // the raise skip the listener after it. The newcomer is absent because it joined once the raise
  // had begun.
  EXPECT_EQ(log, (std::vector<std::string>{"first:-30", "quest:-30", "last:1,-30"}));
  log.clear();
  SignalHub::OnCurrencyChange.Raise(static_cast<Currency>(0), 2);
  // The second raise shows both changes: the quest is gone and "late" runs after the older
  // listeners. addedLate keeps a second newcomer from joining.
  EXPECT_EQ(log, (std::vector<std::string>{"first:2", "last:0,2", "late"}));
  // The lambdas hold references to this test's locals while the signal is static, so they must be
  // gone before the test returns.
  SignalHub::OnCurrencyChange.Clear();
}

TEST(SignalHubTest, HasCommandCarriesAFunction) {
  int calls = 0;
  // The payload is itself a function, and the listener decides when to call it. The handle is kept
  // because a lambda has no object and method pair to remove it by.
  auto h = SignalHub::OnHasCommand.Add([&](std::function<void(VoxelObject*)> cmd) { cmd(nullptr); });
  SignalHub::OnHasCommand.Raise([&](VoxelObject*) { ++calls; });
  EXPECT_EQ(calls, 1);
  SignalHub::OnHasCommand.Remove(h);
  SignalHub::OnHasCommand.Raise([&](VoxelObject*) { ++calls; });
  EXPECT_EQ(calls, 1);
}

}  // namespace
