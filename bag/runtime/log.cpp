// The date line that begins every run's lines in a log, and opening a
// tool's log for appending.
#include "bag/runtime/log.h"

#include <cstdio>

namespace bag {

std::string date_text(std::time_t when)
{
    static constexpr const char* kDays = "SunMonTueWedThuFriSat";
    static constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::tm local {};
    if (::localtime_r(&when, &local) == nullptr)
        local = std::tm {};
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s %02d %02d:%02d:%02d %04d\n",
                  kDays + 3 * (local.tm_wday % 7), kMonths + 3 * (local.tm_mon % 12),
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

std::string date_text() { return date_text(std::time(nullptr)); }

OutFile open_log(std::string_view dir, std::string_view log_name)
{
    std::string path(dir);
    path.append(log_name);
    return OutFile(path, Mode::text, Disposition::append);
}

} // namespace bag
