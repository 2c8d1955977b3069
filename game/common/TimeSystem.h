#pragma once
// Time milestones that survive restarts of the game, kept as decimal strings in the key-value
// store. On Android the device's elapsed-real-time clock is used; elsewhere ElapsedTime() is 0
// and milestones are local clock times in ticks (100 ns since the start of year 1).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rb {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// A local calendar date and time of day (proleptic Gregorian calendar).
struct LocalDate {
  int year = 1, month = 1, day = 1;  // month 1 to 12, day of the month 1 to 31
  int hour = 0, minute = 0, second = 0;
  bool operator==(const LocalDate&) const = default;
};

class TimeSystem {
 public:
  // Milliseconds since the device started on Android; 0 elsewhere.
  static std::int64_t ElapsedTime();
  // The local date and time in ticks since 0001-01-01.
  static std::int64_t NowTicks();

  // Stores the current elapsed time if above 0, else the current local ticks.
  static void SetTimeMilestone(const std::string& key);
  // Time since the milestone, in ticks. A key never written reads as the current elapsed
  // value (elapsed clock) or as 0 (local clock). A stored value that is not a decimal integer
  // is logged and read as never written.
  static Ticks GetTimeFromMilestone(const std::string& key);

  // Clocks can be replaced (tests); an empty function restores the real one.
  static void SetClocks(std::function<std::int64_t()> elapsedMs, std::function<std::int64_t()> nowTicks);

  // Today's local date and time, from NowTicks (so a replaced clock moves it too).
  static LocalDate Today();
  static LocalDate DateFromTicks(std::int64_t ticks);
  static std::int64_t TicksFromDate(const LocalDate& date);
  // "2027-02-28T23:59:00", "2027-02-28T23:59" or "2027-02-28"; nothing for anything else,
  // including dates that do not exist (2027-02-29).
  static std::optional<LocalDate> ParseDate(std::string_view text);

  // Strict decimal integer: optional '-', digits only, in range.
  static std::optional<std::int64_t> ParseDecimal(std::string_view text);
};

}  // namespace rb
