// Time on the virtual PC: the BIOS tick count (18.2 ticks a second since
// midnight, with the midnight flag) and the DOS date and time, all derived
// from one host time source, optionally running faster than real time.
//
// Dates and times are kept as "civil seconds": seconds since 1970-01-01
// 00:00 of the local calendar, with no time zone or daylight saving
// arithmetic, which is how a PC's clock behaves.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace pc {

struct DateTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    int weekday = 0; // 0 = Sunday
};

std::int64_t days_from_civil(int y, int m, int d);
DateTime civil_from_seconds(std::int64_t civil_seconds, int hundredths = 0);
std::int64_t civil_seconds(const DateTime& t);
std::int64_t host_civil_now(); // the host's local time now

inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

class Clock {
public:
    // Elapsed host time since some fixed start; steady_clock by default,
    // replaced by tests to step time by hand.
    using Source = std::function<std::chrono::nanoseconds()>;

    Clock(std::int64_t start_civil, double speed, Source source = {});

    // Ticks since midnight; reading it also notes a passed midnight.
    std::uint32_t ticks();
    // The midnight flag of interrupt 1Ah: set when midnight passed since the
    // last time it was taken.
    bool take_midnight();
    DateTime now();
    // DOS set date and set time move the virtual clock, not the host's.
    bool set_date(int year, int month, int day);
    bool set_time(int hour, int minute, int second);

    // Elapsed virtual time, for waits measured in ticks.
    std::chrono::nanoseconds elapsed_virtual();
    // Real (host) time that `ticks` clock ticks take at this speed.
    std::chrono::nanoseconds real_duration_of_ticks(std::uint32_t ticks) const;

private:
    std::int64_t now_hundredths();

    std::int64_t start_;   // civil seconds at start
    double speed_;
    Source source_;
    std::int64_t offset_hundredths_ = 0;
    std::int64_t last_day_ = 0;
    bool midnight_ = false;
};

} // namespace pc
