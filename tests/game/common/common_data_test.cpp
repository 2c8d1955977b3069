// FakeMap rebuild rules, authored nested collections, time milestones, stored keys.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Reflect.h"
#include "engine/core/Log.h"
#include "game/common/CommonCollection.h"
#include "game/common/CommonMath.h"
#include "game/common/FakeMap.h"
#include "game/common/KeyValueStore.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeSystem.h"

using namespace rb;

namespace {

// Runs a value's own Reflect in load mode over literal JSON. CheckUnknown has to follow Reflect,
// because the value names its fields only there.
template <class T>
void LoadFromJson(T& value, const char* text) {
  Json j = Json::parse(text);
  LoadContext ctx;
  ctx.file = "test.json";
  Fields f(Fields::Mode::Load, j, &ctx, "");
  value.Reflect(f);
  f.CheckUnknown();
}

// FakeMap keeps an authored list and a lookup map. Add touches the list, while ContainsKey, Count
// and the indexer look at the map, so "gun" is missing and the indexer throws until Rebuild copies
// the list over.
TEST(FakeMapTest, AddFillsOnlyTheListUntilRebuild) {
  FakeMap<std::string, int> m;
  m.Add("gun", 1);
  EXPECT_FALSE(m.ContainsKey("gun"));
  EXPECT_TRUE(m.ContainsKeyEditTime("gun"));
  EXPECT_EQ(m.Count(), 0u);
  EXPECT_THROW(m["gun"], std::out_of_range);
  m.Rebuild();
  EXPECT_TRUE(m.ContainsKey("gun"));
  EXPECT_EQ(m["gun"], 1);
  // The indexer writes the map only.
  m.Set("bomb", 5);
  EXPECT_TRUE(m.ContainsKey("bomb"));
  EXPECT_FALSE(m.ContainsKeyEditTime("bomb"));
  // "bomb" was put into the map by Set and never entered the list, so it is lost here.
  m.Rebuild();  // a rebuild starts from the list again
  EXPECT_FALSE(m.ContainsKey("bomb"));
}

// The list keeps all three authored entries, but the map holds two keys: "b" ends as 3, the later
// value, yet stays ahead of "a" because Keys follows first appearance.
TEST(FakeMapTest, LoadingRebuildsWithTheLastValueOfARepeatedKey) {
  FakeMap<std::string, int> m;
  LoadFromJson(m, R"({"data": [{"Key": "b", "Value": 1}, {"Key": "a", "Value": 2}, {"Key": "b", "Value": 3}]})");
  EXPECT_EQ(m.Data().size(), 3u);
  EXPECT_EQ(m.Count(), 2u);
  EXPECT_EQ(m["b"], 3);
  EXPECT_EQ(m.Keys(), (std::vector<std::string>{"b", "a"}));
}

TEST(CommonCollectionTest, AuthoredListOfArraysLoads) {
  CommonCollection::NestedList<CommonCollection::NestedArray<int>> kinds;
  LoadFromJson(kinds, R"({"List": [{"List": [1, 2]}, {"List": []}, {"List": [7]}]})");
  ASSERT_EQ(kinds.Count(), 3u);
  EXPECT_EQ(kinds[0].Length(), 2u);
  EXPECT_EQ(kinds[1].Length(), 0u);
  EXPECT_EQ(kinds[2][0], 7);
  // Valid indexes are 0 to 2; one past the end throws instead of reading beyond the list.
  EXPECT_THROW(kinds[3], std::out_of_range);
}

TEST(CommonMathTest, Distances) {
  // The points differ by 3, 4 and 0, so the squared distance is 9 + 16 = 25, with no root taken.
  EXPECT_FLOAT_EQ(CommonMath::SqrDistance({1, 2, 3}, {4, 6, 3}), 25.f);
  // Unsigned channels (255 - 0 is 255, not -1); alpha is ignored.
  EXPECT_EQ(CommonMath::Distance({255, 0, 10, 0}, {0, 0, 13, 255}), 255 * 255 + 9);
}

// Points the global key-value store and, after UseClocks, the global clocks at members of the
// fixture. TearDown must undo both, since the clock lambdas capture this and would outlive it.
// Until a test calls UseClocks, the platform's own clocks are in force.
class TimeSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { SetKeyValueStore(&store); }
  void TearDown() override {
    TimeSystem::SetClocks({}, {});
    SetKeyValueStore(nullptr);
  }
  MemoryKeyValueStore store;
  std::int64_t elapsedMs = 0;
  std::int64_t ticks = 0;
  void UseClocks() {
    TimeSystem::SetClocks([this] { return elapsedMs; }, [this] { return ticks; });
  }
};

TEST_F(TimeSystemTest, LocalClockMilestones) {
  EXPECT_EQ(TimeSystem::ElapsedTime(), 0);  // no elapsed-time clock on this platform
  // The real local clock reads as ticks since year 1: well past 2020 (6.37e17).
  EXPECT_GT(TimeSystem::NowTicks(), 637'000'000'000'000'000LL);
  // elapsedMs is still 0, which counts as having no elapsed clock, so the milestones below are
  // stored and compared in local ticks.
  UseClocks();
  ticks = 1'000'000;
  TimeSystem::SetTimeMilestone("spin");
  EXPECT_EQ(store.GetString("spin"), "1000000");
  // A tick is 100 ns, so an hour is 3600 * 10,000,000 = 36,000,000,000 ticks.
  ticks = 1'000'000 + 36'000'000'000LL;  // one hour later
  EXPECT_EQ(TimeSystem::GetTimeFromMilestone("spin"), std::chrono::hours(1));
  // A milestone never written counts as tick 0, so the whole current tick count comes back.
  EXPECT_EQ(TimeSystem::GetTimeFromMilestone("never").count(), ticks);
}

TEST_F(TimeSystemTest, CalendarDatesFromTheClock) {
  // 1970-01-01 is the Unix epoch's day in ticks since year 1.
  EXPECT_EQ(TimeSystem::TicksFromDate({1970, 1, 1}), 621'355'968'000'000'000LL);
  // Each date must survive the trip to ticks and back. The set covers a leap day in a century year
  // divisible by 400, the last second of a year, and year 1's first day, where the tick count
  // starts.
  for (LocalDate d : {LocalDate{1970, 1, 1}, LocalDate{2000, 2, 29, 12, 0, 1}, LocalDate{2024, 2, 29},
                      LocalDate{2027, 2, 28, 23, 59, 59}, LocalDate{2027, 12, 31, 23, 59, 59}, LocalDate{1, 1, 1}})
    EXPECT_EQ(TimeSystem::DateFromTicks(TimeSystem::TicksFromDate(d)), d) << d.year << "-" << d.month << "-" << d.day;

  // The date follows a replaced clock, across a month's end.
  UseClocks();
  ticks = TimeSystem::TicksFromDate(*TimeSystem::ParseDate("2027-02-28T23:59:00"));
  EXPECT_EQ(TimeSystem::Today(), (LocalDate{2027, 2, 28, 23, 59, 0}));
  // Sixty seconds of ticks carry 23:59:00 past midnight, and as 2027 is no leap year the next day
  // is 1 March.
  ticks += 60 * 10'000'000LL;
  EXPECT_EQ(TimeSystem::Today(), (LocalDate{2027, 3, 1, 0, 0, 0}));
}

// A date may stand alone or be followed by T with minutes or full seconds. One-digit fields, a
// space for the T, a trailing Z, hour 24, year 0 and days the month lacks are all refused: 29
// February passes for 2028 but not for 2027.
TEST(TimeSystemParse, DatesAreStrict) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (Case c : {Case{"2027-02-28T23:59:00", true}, Case{"2027-02-28T23:59", true}, Case{"2027-02-28", true},
                 Case{"2028-02-29", true}, Case{"2027-02-29", false}, Case{"2027-13-01", false},
                 Case{"2027-04-31", false}, Case{"2027-01-01T24:00", false}, Case{"2027-1-01", false},
                 Case{"2027-01-01 10:00", false}, Case{"2027-01-01T10:00:0", false}, Case{"", false},
                 Case{"0000-01-01", false}, Case{"2027-01-01T10:00:00Z", false}})
    EXPECT_EQ(TimeSystem::ParseDate(c.text).has_value(), c.ok) << c.text;
}

// A nonzero elapsed clock takes over from local ticks: the milestone is stored in milliseconds,
// and 8000 - 5000 gives 3 seconds. Here an unwritten milestone yields zero, not the full clock
// reading as with local ticks.
TEST_F(TimeSystemTest, ElapsedClockMilestonesIncludingARestart) {
  UseClocks();
  elapsedMs = 5'000;
  TimeSystem::SetTimeMilestone("spin");
  EXPECT_EQ(store.GetString("spin"), "5000");
  elapsedMs = 8'000;
  EXPECT_EQ(TimeSystem::GetTimeFromMilestone("spin"), std::chrono::seconds(3));
  EXPECT_EQ(TimeSystem::GetTimeFromMilestone("never").count(), 0);
  elapsedMs = 1'000;  // the device restarted
  // 1000 - 5000 is returned as a negative span, not clamped to zero, so callers must expect one
  // after a restart.
  EXPECT_EQ(TimeSystem::GetTimeFromMilestone("spin"), std::chrono::seconds(-4));
}

TEST_F(TimeSystemTest, StoredValueThatIsNotADecimalIntegerReadsAsNeverWritten) {
  UseClocks();
  ticks = 42'000;
  static int run = 0;  // each bad value is logged once per process; keep keys fresh on repeats
  const std::string key = "spin" + std::to_string(run++);
  // The 20-digit value is all digits but exceeds a 64-bit integer, so it is refused like the
  // others. Each bad value reads as tick 0, giving the full 42,000, and logs exactly one error
  // naming the key.
  for (const char* bad : {"", "12ab", "1.5", " 12", "99999999999999999999", "yesterday"}) {
    store.SetString(key, bad);
    const int errors = Log::Count(LogLevel::Error);
    EXPECT_EQ(TimeSystem::GetTimeFromMilestone(key).count(), 42'000) << '"' << bad << '"';
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1) << '"' << bad << '"';
    EXPECT_NE(Log::Last().find(key), std::string::npos);
  }
  store.SetInt(key, 7);  // written as another type: no string under the key
  EXPECT_EQ(TimeSystem::GetTimeFromMilestone(key).count(), 42'000);
  store.SetString(key, "-8000");  // negative integers are integers
  // 42,000 - (-8,000) = 50,000.
  EXPECT_EQ(TimeSystem::GetTimeFromMilestone(key).count(), 50'000);
}

TEST(StoredKeysTest, DefaultsApplyWhenAbsent) {
  MemoryKeyValueStore s;
  EXPECT_EQ(Read(StoredKeys::GameSettingPreset, s), 2);
  EXPECT_EQ(Read(StoredKeys::Day, s), -1);
  EXPECT_FLOAT_EQ(Read(StoredKeys::BGMVolume, s), 1.f);
  EXPECT_EQ(Read(StoredKeys::PlayerGlobalInfo, s), "");
  // A per-item key joins the base name and the item with an underscore, and owned is stored as -1,
  // so an absent item's default of 0 stays distinct from it.
  Write(StoredKeys::PaidState, "Shotgun", StoredKeys::kOwned, s);
  EXPECT_EQ(s.GetInt("PaidState_Shotgun"), -1);
  EXPECT_EQ(Read(StoredKeys::PaidState, "Pistol", s), 0);
  // This key joins its item with no separator, unlike PaidState; changing either form would orphan
  // values already stored.
  EXPECT_EQ(StoredKeys::FirstTimeSpawn.Key("cat"), "firstTimecat");
}

}  // namespace
