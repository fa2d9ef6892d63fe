// Calendar arithmetic (proleptic Gregorian) and the tick count.
#include "pc/machine/clock.h"

#include <ctime>

namespace pc {

// Counts days from 1970-01-01, with years starting in March so that a leap day comes last. For
// 2000-03-01, era is 5 and doe 0, giving 5 * 146097 - 719468 = 11017. The arguments are not
// checked.
std::int64_t days_from_civil(int y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DateTime civil_from_seconds(std::int64_t s, int hundredths)
{
    // Rounds down before 1970 too: -1 becomes day -1 with 86399 seconds left, 23:59:59.
    std::int64_t days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
    std::int64_t rest = s - days * 86400;
    DateTime t;
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    t.hundredths = hundredths;
    t.weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The corrections take out leap days, so the last day of a leap year stays in it: doe 1460
    // gives year 3, not 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Month 0 is March here, so 10 and 11 are January and February of the next calendar year.
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

std::int64_t civil_seconds(const DateTime& t)
{
    return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
           t.second;
}

std::int64_t host_civil_now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return civil_seconds(t);
}

// A speed that is not above 0 becomes 1.0, which also keeps real_duration_of_ticks from dividing
// by zero.
Clock::Clock(std::int64_t start_civil, double speed, Source source)
    : start_(start_civil), speed_(speed > 0 ? speed : 1.0), source_(std::move(source))
{
    if (!source_) {
        auto origin = std::chrono::steady_clock::now();
        source_ = [origin] { return std::chrono::steady_clock::now() - origin; };
    }
    // Starts on the current day (8640000 hundredths), so the first reading does not report a
    // midnight.
    last_day_ = (start_ * 100) / 8640000;
}

std::chrono::nanoseconds Clock::elapsed_virtual()
{
    auto real = source_();
    return std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<double>(real.count()) * speed_));
}

std::chrono::nanoseconds Clock::real_duration_of_ticks(std::uint32_t ticks) const
{
    double seconds = ticks * 65536.0 / 1193180.0 / speed_;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
}

std::int64_t Clock::now_hundredths()
{
    std::int64_t h = start_ * 100 + elapsed_virtual().count() / 10'000'000 + offset_hundredths_;
    std::int64_t day = h / 8640000;
    // Only a step forward raises the flag, and several midnights between two readings raise it
    // once.
    if (day != last_day_) {
        if (day > last_day_)
            midnight_ = true;
        last_day_ = day;
    }
    return h;
}

std::uint32_t Clock::ticks()
{
    std::int64_t h = now_hundredths() % 8640000;
    // 1193180 / 65536 ticks a second; computed from hundredths so that the
    // count runs from 0 to kTicksPerDay - 1 over a day.
    auto t = static_cast<std::uint32_t>(h * 1193180 / 6553600);
    return t < kTicksPerDay ? t : kTicksPerDay - 1;
}

bool Clock::take_midnight()
{
    // Reads the clock first, so a midnight that nothing has noticed yet is counted.
    now_hundredths();
    bool passed = midnight_;
    midnight_ = false;
    return passed;
}

DateTime Clock::now()
{
    std::int64_t h = now_hundredths();
    return civil_from_seconds(h / 100, static_cast<int>(h % 100));
}

bool Clock::set_date(int year, int month, int day)
{
    static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 ||
        day > kDaysIn[month - 1])
        return false;
    if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)))
        return false;
    DateTime t = now();
    // Moves by whole days, which leaves the time of day alone.
    std::int64_t wanted = days_from_civil(year, month, day) - days_from_civil(t.year, t.month, t.day);
    offset_hundredths_ += wanted * 8640000;
    // last_day_ moves along with the offset; otherwise the next reading would take a later date
    // for a passed midnight.
    last_day_ += wanted;
    midnight_ = false;
    return true;
}

bool Clock::set_time(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    DateTime t = now();
    std::int64_t delta = (hour - t.hour) * 3600 + (minute - t.minute) * 60 + (second - t.second);
    // Taking off the current hundredths starts the new second at .00: from 10:00:00.50 to 09:59:58
    // the offset changes by -250. The date stays the same.
    offset_hundredths_ += delta * 100 - t.hundredths;
    return true;
}

} // namespace pc
