// The driver's log: one line per event, with the time and the process id,
// written straight to a descriptor so that nothing is lost when the driver
// is ended by a signal.
#pragma once

#include <string_view>

namespace driver {

class EventLog {
public:
    explicit EventLog(int fd) : fd_(fd) {}
    void write(std::string_view message) const;

private:
    int fd_;
};

} // namespace driver
