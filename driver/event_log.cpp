// Formatting and writing log lines.
#include "event_log.h"

#include <ctime>
#include <string>
#include <unistd.h>

namespace driver {

void EventLog::write(std::string_view message) const
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    std::string line = std::string(stamp) + " commdrv[" + std::to_string(::getpid()) + "]: ";
    line.append(message);
    line.push_back('\n');
    // One write per line, so that lines from the driver and from a start
    // command that shares the file do not interleave within a line.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace driver
