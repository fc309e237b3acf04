// The pricing arithmetic done the plain way, on this machine's 80-bit long
// double, to check the integer emulation against; and random calls to feed both.
#pragma once

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "tariff/extended.h"
#include "tariff/holiday_calendar.h"
#include "tariff/tariff_params.h"

namespace zp::tariff_test {

// Where long double is not the x87 format there is nothing to compare with.
inline constexpr bool kHardwareExtended = std::numeric_limits<long double>::digits == 64 &&
                                          std::numeric_limits<long double>::max_exponent == 16384;

// The ten bytes of an 80-bit value, little-endian: mantissa, then sign and exponent.
struct TBits80 {
  std::uint64_t Mantissa = 0;
  std::uint16_t SignExponent = 0;
  friend bool operator==(const TBits80&, const TBits80&) = default;
};

inline TBits80 BitsOf(long double value) {
  static_assert(!kHardwareExtended || sizeof(long double) >= 10);
  TBits80 bits;
  if constexpr (kHardwareExtended) {
    std::memcpy(&bits.Mantissa, &value, 8);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  }
  return bits;
}

inline long double FromBits(TBits80 bits) {
  long double value = 0;
  if constexpr (kHardwareExtended) {
    std::memcpy(&value, &bits.Mantissa, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.SignExponent, 2);
  }
  return value;
}

// The 80-bit encoding of an emulated value; it must lie in the format's range.
inline TBits80 BitsOf(const TExtended& value) {
  using TKind = TExtended::TKind;
  const std::uint16_t sign = value.Negative ? 0x8000 : 0;
  switch (value.Kind) {
    case TKind::kZero:
      return {0, sign};
    case TKind::kInfinity:
      return {std::uint64_t{1} << 63, static_cast<std::uint16_t>(sign | 0x7FFF)};
    case TKind::kNaN:
      return {value.Mantissa, static_cast<std::uint16_t>(sign | 0x7FFF)};
    case TKind::kFinite:
      break;
  }
  return {value.Mantissa, static_cast<std::uint16_t>(sign | (value.Exponent + 63 + 16383))};
}

inline std::uint64_t DoubleBits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Day numbers count from 30 December 1899, the standard library's days from
// 1 January 1970; dates repeat every 400 years, which are 146097 days.
inline constexpr std::int64_t kUnixEpochDay = 25569;
inline constexpr std::int64_t kDaysPer400Years = 146097;

// The month and day of a day number, through the standard library.
inline std::pair<std::int32_t, std::int32_t> MonthAndDay(std::int64_t day_number) {
  const std::int64_t reduced =
      ((day_number - kUnixEpochDay) % kDaysPer400Years + kDaysPer400Years) % kDaysPer400Years;
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{reduced}}};
  return {static_cast<std::int32_t>(static_cast<unsigned>(date.month())),
          static_cast<std::int32_t>(static_cast<unsigned>(date.day()))};
}

template <typename T>
bool Holds(const std::vector<T>& values, const T& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The calendar's rule written out plainly: a workday is a weekday, then a
// Saturday, Sunday or holiday is the weekend. Whole days beyond 64 bits count
// by their weekday alone; NaN and infinity are weekdays.
inline bool HardwareIsWeekend(double day, const THolidayCalendar& calendar) {
  double remainder = std::fmod(std::trunc(day), 7.0);
  if (remainder < 0) remainder += 7;
  const bool saturday_or_sunday = remainder == 0 || remainder == 1;
  if (calendar.Empty() || !(std::fabs(day) < 0x1p62)) return saturday_or_sunday;
  const auto whole = static_cast<std::int64_t>(std::trunc(day));
  if (whole >= INT32_MIN && whole <= INT32_MAX) {
    if (Holds(calendar.Workdays, static_cast<std::int32_t>(whole))) return false;
    if (Holds(calendar.Holidays, static_cast<std::int32_t>(whole))) return true;
  }
  return saturday_or_sunday || Holds(calendar.EveryYear, MonthAndDay(whole));
}

// The whole calculation as the obvious code on an x87 would do it, with the
// range check that keeps the integer conversion defined.
inline double HardwareCalcCallPrice(std::int32_t start_time, std::int32_t duration,
                                    const TTariffParams& params, double day, double zone_mark,
                                    const THolidayCalendar& calendar) {
  const auto wrap = [](std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
  };
  const std::int32_t s1 = wrap(std::int64_t{params.TimeBoundary1} * 3600);
  const std::int32_t s2 = wrap(std::int64_t{params.TimeBoundary2} * 3600);
  const std::int32_t s3 = wrap(std::int64_t{params.TimeBoundary3} * 3600);
  if (zone_mark == 0) return 0;
  const bool weekend = HardwareIsWeekend(day, calendar);
  int column = 0;
  if (zone_mark == params.Area[0].MarkPrice) column = 1;
  if (zone_mark == params.Area[1].MarkPrice) column = 2;
  int period = 3;
  if (s1 <= start_time && start_time < s2) {
    period = 1;
  } else if (s2 <= start_time && start_time < s3) {
    period = 2;
  }
  if (column == 0) return 0;
  const TAreaTariff& area = params.Area[column - 1];
  const double rate = weekend ? area.PriceWE : area.Price[period - 1];
  const std::int32_t step = params.RoundPeriod > 0 ? params.RoundPeriod : 60;
  const std::int32_t units = wrap(std::int64_t{duration} + step - 1) / step;
  const std::int32_t seconds = wrap(std::int64_t{units} * step);

  const double minutes = static_cast<double>(static_cast<long double>(seconds) / 60.0L);
  const long double hundredths = static_cast<long double>(minutes) * rate * 100.0L;
  const long double whole = std::nearbyint(hundredths);
  if (whole >= -0x1p63L && whole < 0x1p63L) {
    return static_cast<double>(static_cast<long double>(std::llrint(hundredths)) / 100.0L);
  }
  return static_cast<double>(hundredths / 100.0L);
}

inline double HardwareCalcCallPrice(std::int32_t start_time, std::int32_t duration,
                                    const TTariffParams& params, double day, double zone_mark) {
  return HardwareCalcCallPrice(start_time, duration, params, day, zone_mark, THolidayCalendar{});
}

// Random doubles, weighted towards what pricing meets and what breaks it.
class TRandomValues {
 public:
  explicit TRandomValues(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t Bits() { return engine_(); }
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
  }
  std::int32_t AnyInt32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bits())); }
  bool OneIn(int n) { return Between(0, n - 1) == 0; }

  // Any bit pattern: every exponent, subnormals, infinities and NaNs.
  double AnyDouble() { return std::bit_cast<double>(Bits()); }

  // A finite double of random mantissa, 2^low <= |value| < 2^(high + 1), with
  // -1074 <= low <= high <= 1023.
  double Finite(int low, int high) {
    const auto exponent = static_cast<int>(Between(low, high));
    const std::uint64_t sign = Bits() & (std::uint64_t{1} << 63);
    const std::uint64_t fraction = Bits() >> 12;
    if (exponent < -1022) {
      const std::uint64_t leading = std::uint64_t{1} << 51;
      return std::bit_cast<double>(sign | ((fraction | leading) >> (-1023 - exponent)));
    }
    const auto biased = static_cast<std::uint64_t>(exponent + 1023);
    return std::bit_cast<double>(sign | (biased << 52) | fraction);
  }

  double Special() {
    static constexpr std::uint64_t kSpecials[] = {
        0x0000000000000000, 0x8000000000000000,                      // zeros
        0x7FF0000000000000, 0xFFF0000000000000,                      // infinities
        0x7FF8000000000000, 0xFFF8000000000000, 0x7FF80000DEADBEEF,  // quiet NaNs
        0x7FF0000000000001, 0xFFF4000000000000,                      // signalling NaNs
        0x7FEFFFFFFFFFFFFF, 0x0010000000000000,                      // largest and smallest normal
        0x0000000000000001, 0x000FFFFFFFFFFFFF,                      // subnormals
    };
    return std::bit_cast<double>(kSpecials[Between(0, std::size(kSpecials) - 1)]);
  }

  // A rate for a call charged about `seconds` seconds.
  double Rate(std::int64_t seconds) {
    switch (Between(0, 7)) {
      case 0:  // a price as people type it
        return static_cast<double>(Between(-100000, 100000)) / (OneIn(2) ? 100 : 1000);
      case 1:  // odd eighths: whole minutes then end on exactly half a hundredth
        return static_cast<double>(2 * Between(-5000, 5000) + 1) / 8;
      case 2:  // few bits, so that the product with the minutes is a tie in extended
        return std::ldexp(static_cast<double>(2 * Between(1024, 2047) + 1), Between(-30, 5));
      case 3:
        return Finite(-20, 20);
      case 4: {  // hundredths close to the end of the signed 64-bit range
        const double minutes = seconds == 0 ? 1 : std::fabs(static_cast<double>(seconds) / 60);
        return std::ldexp(1.0, 63) / (100 * minutes) * (1 + 1e-15 * Between(-10, 10)) *
               (OneIn(2) ? 1 : -1);
      }
      case 5:
        return Finite(-1074, 1023);
      case 6:
        return Special();
      default:
        return AnyDouble();
    }
  }

  struct TCall {
    std::int32_t StartTime;
    std::int32_t Duration;
    TTariffParams Params;
    double Day;
    double ZoneMark;
    THolidayCalendar Calendar;  // empty for half of the calls
  };

  // A day of the calendar's years.
  std::int32_t CalendarDay() {
    return static_cast<std::int32_t>(
        Between(kCalendarFirstDay, kCalendarFirstDay + kCalendarDays - 1));
  }

  // A calendar with dates on and around `day` (any day, when it has no
  // date): holidays, workdays and every year's holidays, 29 February too.
  THolidayCalendar Calendar(double day) {
    THolidayCalendar calendar;
    const bool near = std::fabs(day) < 1e15;
    const std::int64_t whole = near ? static_cast<std::int64_t>(std::trunc(day)) : CalendarDay();
    const auto in_window = [](std::int64_t d) {
      return d >= kCalendarFirstDay && d < kCalendarFirstDay + kCalendarDays;
    };
    for (std::int64_t n = Between(0, 4); n > 0; --n) {
      const std::int64_t d = whole + Between(-3, 3);
      if (in_window(d)) calendar.Holidays.push_back(static_cast<std::int32_t>(d));
    }
    for (std::int64_t n = Between(0, 3); n > 0; --n) {
      const std::int64_t d = OneIn(2) ? whole + Between(-3, 3) : CalendarDay();
      if (in_window(d)) calendar.Workdays.push_back(static_cast<std::int32_t>(d));
    }
    for (std::int64_t n = Between(0, 4); n > 0; --n) {
      if (OneIn(2)) {
        calendar.EveryYear.push_back(MonthAndDay(whole + Between(-2, 2)));
      } else {
        const auto month = static_cast<std::int32_t>(Between(1, 12));
        calendar.EveryYear.emplace_back(month, static_cast<std::int32_t>(Between(1, 29)));
      }
    }
    for (auto* days : {&calendar.Holidays, &calendar.Workdays}) {
      std::sort(days->begin(), days->end());
      days->erase(std::unique(days->begin(), days->end()), days->end());
    }
    std::sort(calendar.EveryYear.begin(), calendar.EveryYear.end());
    calendar.EveryYear.erase(std::unique(calendar.EveryYear.begin(), calendar.EveryYear.end()),
                             calendar.EveryYear.end());
    return calendar;
  }

  TCall Call() {
    TCall call{};
    TTariffParams& params = call.Params;
    params.TimeBoundary1 = OneIn(8) ? AnyInt32() : static_cast<std::int32_t>(Between(-2, 26));
    params.TimeBoundary2 = OneIn(8) ? AnyInt32() : static_cast<std::int32_t>(Between(-2, 26));
    params.TimeBoundary3 = OneIn(8) ? AnyInt32() : static_cast<std::int32_t>(Between(-2, 26));
    switch (Between(0, 5)) {
      case 0:
        params.RoundPeriod = 60;
        break;
      case 1:
        params.RoundPeriod = static_cast<std::int32_t>(Between(1, 3600));
        break;
      case 2:
        params.RoundPeriod = static_cast<std::int32_t>(Between(-2, 2));
        break;
      default:
        params.RoundPeriod = OneIn(2) ? AnyInt32() : static_cast<std::int32_t>(Between(1, 60));
        break;
    }
    switch (Between(0, 3)) {
      case 0:
        call.Duration = AnyInt32();
        break;
      case 1:  // around the wrap of the rounded-up sum
        call.Duration = static_cast<std::int32_t>(Between(0x7FFFFFFF - 4000, 0x7FFFFFFF));
        break;
      default:
        call.Duration = static_cast<std::int32_t>(Between(-100, 100000));
        break;
    }
    call.StartTime = OneIn(8) ? AnyInt32() : static_cast<std::int32_t>(Between(-3600, 90000));
    switch (Between(0, 6)) {
      case 0:
        call.Day = AnyDouble();
        break;
      case 1:
        call.Day = static_cast<double>(Between(-100000, 100000)) + Between(0, 3) / 4.0;
        break;
      case 2:  // where a calendar's dated days are
        call.Day = CalendarDay() + Between(-1, 1) / 4.0;
        break;
      default:
        call.Day = static_cast<double>(Between(-1000000, 1000000));
        break;
    }
    if (OneIn(2)) call.Calendar = Calendar(call.Day);
    const std::int64_t step = params.RoundPeriod > 0 ? params.RoundPeriod : 60;
    const std::int64_t rough_seconds = std::abs(std::int64_t{call.Duration}) + step;
    for (TAreaTariff& area : params.Area) {
      area.MarkPrice = OneIn(16) ? Special() : static_cast<double>(Between(0, 4)) / 2;
      area.PriceWE = Rate(rough_seconds);
      for (double& price : area.Price) price = Rate(rough_seconds);
    }
    switch (Between(0, 7)) {
      case 0:
        call.ZoneMark = Special();
        break;
      case 1:
        call.ZoneMark = static_cast<double>(Between(0, 4)) / 2;
        break;
      default:
        call.ZoneMark = params.Area[Between(0, 1)].MarkPrice;
        break;
    }
    return call;
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace zp::tariff_test
