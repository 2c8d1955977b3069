#include "game/common/TimeSystem.h"

#include <charconv>
#include <ctime>
#include <set>

#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "game/common/KeyValueStore.h"

namespace rb {

namespace {
std::function<std::int64_t()> g_elapsed;
std::function<std::int64_t()> g_now;

// Ticks between 0001-01-01 and 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000LL;

std::int64_t RealNowTicks() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const std::int64_t utcTicks = duration_cast<Ticks>(now.time_since_epoch()).count() + kUnixEpochTicks;
  return utcTicks + static_cast<std::int64_t>(local.tm_gmtoff) * 10'000'000LL;
}
}  // namespace

std::int64_t TimeSystem::ElapsedTime() {
  if (g_elapsed) return g_elapsed();
  return 0;  // no device elapsed-time clock off Android
}

std::int64_t TimeSystem::NowTicks() { return g_now ? g_now() : RealNowTicks(); }

// A new game reads the real clocks (tests swap in their own).
RB_FRESH_START(TimeSystemClocks) { TimeSystem::SetClocks({}, {}); }

void TimeSystem::SetClocks(std::function<std::int64_t()> elapsedMs, std::function<std::int64_t()> nowTicks) {
  g_elapsed = std::move(elapsedMs);
  g_now = std::move(nowTicks);
}

std::optional<std::int64_t> TimeSystem::ParseDecimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

void TimeSystem::SetTimeMilestone(const std::string& key) {
  const std::int64_t elapsed = ElapsedTime();
  KeyValueStore().SetString(key, std::to_string(elapsed > 0 ? elapsed : NowTicks()));
}

Ticks TimeSystem::GetTimeFromMilestone(const std::string& key) {
  const std::int64_t elapsed = ElapsedTime();
  IKeyValueStore& store = KeyValueStore();
  std::optional<std::int64_t> stored;
  if (store.HasKey(key)) {
    std::string text = store.GetString(key, "");
    stored = ParseDecimal(text);
    // Logged once per key and value: the spin screen asks every time it is shown.
    static std::set<std::string> reported;
    if (!stored && reported.insert(key + '\n' + text).second)
      Log::Error("TimeSystem: stored milestone \"", key, "\" is not a decimal integer (\"", text,
                 "\"); treating it as never written");
  }
  if (elapsed > 0) {
    // A milestone from the other clock can be far out of range: saturate rather than overflow.
    std::int64_t ms = 0, ticks = 0;
    if (__builtin_sub_overflow(elapsed, stored.value_or(elapsed), &ms) || __builtin_mul_overflow(ms, 10'000LL, &ticks))
      return elapsed < stored.value_or(elapsed) ? Ticks::min() : Ticks::max();
    return Ticks(ticks);
  }
  return Ticks(NowTicks() - stored.value_or(0));
}

}  // namespace rb
