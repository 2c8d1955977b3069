/*
 * Keeps time as a signed count of ticks and converts it to calendar dates and stored milestones.
 * NowTicks() and ElapsedTime() prefer a replacement clock when one is set, and the other readings
 * go through them, so one SetClocks call moves Today() and the milestones alike. SetTimeMilestone
 * stores the device clock when it is above 0, otherwise local time, and GetTimeFromMilestone makes
 * the same choice when it subtracts. Date conversions work through a day number counted from
 * 1970-01-01.
 */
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
  // Ticks here mean local time, so the zone's current offset, daylight saving included, is added
  // to UTC. At UTC+2, tm_gmtoff is 7200 and 72,000,000,000 ticks are added.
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

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000LL;
constexpr std::int64_t kTicksPerDay = 86'400LL * kTicksPerSecond;
// Days between 0001-01-01 and 1970-01-01.
constexpr std::int64_t kUnixEpochDays = kUnixEpochTicks / kTicksPerDay;

// Days since 1970-01-01 of a civil date, and back (the well-known era-based conversion:
// 400-year eras of 146097 days, years starting in March so the leap day comes last).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // January and February belong to the year that began the March before, so 2024-02-29 is day 365
  // of year 2023, counting from 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Taking out the leap days first leaves years of 365 days. On the era's last day, doe 146096,
  // this gives (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, outside
  // the era.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}
}  // namespace

LocalDate TimeSystem::Today() { return DateFromTicks(NowTicks()); }

LocalDate TimeSystem::DateFromTicks(std::int64_t ticks) {
  std::int64_t days = ticks / kTicksPerDay, rest = ticks % kTicksPerDay;
  // Division truncates toward zero, so ticks before year 1 need flooring: -1 becomes day -1 with
  // that day's last tick left, 23:59:59.
  if (rest < 0) {
    rest += kTicksPerDay;
    --days;
  }
  LocalDate out;
  CivilFromDays(days - kUnixEpochDays, out.year, out.month, out.day);
  const std::int64_t secs = rest / kTicksPerSecond;
  out.hour = static_cast<int>(secs / 3600);
  out.minute = static_cast<int>(secs / 60 % 60);
  out.second = static_cast<int>(secs % 60);
  return out;
}

std::int64_t TimeSystem::TicksFromDate(const LocalDate& d) {
  const std::int64_t days = DaysFromCivil(d.year, d.month, d.day) + kUnixEpochDays;
  return days * kTicksPerDay + (std::int64_t(d.hour) * 3600 + d.minute * 60 + d.second) * kTicksPerSecond;
}

std::optional<LocalDate> TimeSystem::ParseDate(std::string_view s) {
  auto number = [&](std::size_t at, std::size_t len, int& out) {
    if (at + len > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  LocalDate d;
  // The length test comes first so that s[4] and s[7] lie within the text.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-' || !number(0, 4, d.year) || !number(5, 2, d.month) ||
      !number(8, 2, d.day))
    return std::nullopt;
  // Beyond the bare date only 16 or 19 characters pass: hours and minutes, then optional seconds.
  if (s.size() > 10) {
    if (s[10] != 'T' || s.size() < 16 || s[13] != ':' || !number(11, 2, d.hour) || !number(14, 2, d.minute))
      return std::nullopt;
    if (s.size() > 16 && (s.size() != 19 || s[16] != ':' || !number(17, 2, d.second))) return std::nullopt;
  }
  // The month range is checked before DaysInMonth, which indexes its table with m - 1.
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month) ||
      d.hour > 23 || d.minute > 59 || d.second > 59)
    return std::nullopt;
  return d;
}

std::optional<std::int64_t> TimeSystem::ParseDecimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first non-digit and still reports success, so "12x" is caught only by
  // comparing end.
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
    // A missing milestone counts as the current elapsed value, giving 0. With elapsed 5000 and
    // stored 2000, 3000 ms become 30,000,000 ticks.
    if (__builtin_sub_overflow(elapsed, stored.value_or(elapsed), &ms) || __builtin_mul_overflow(ms, 10'000LL, &ticks))
      return elapsed < stored.value_or(elapsed) ? Ticks::min() : Ticks::max();
    return Ticks(ticks);
  }
  // With nothing stored, 0 is subtracted and the result is the whole time since year 1.
  return Ticks(NowTicks() - stored.value_or(0));
}

}  // namespace rb
