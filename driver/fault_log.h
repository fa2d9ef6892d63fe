// The driver's log of what clients do wrong. Any client may connect and
// send bytes without end, so each kind of fault is logged at most once a
// minute: the first at once, and the ones that follow within the minute
// as one line with their count once it is over. No client, however many
// times it connects, can fill the disk with the driver's log.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "driver/event_log.h"

namespace driver {

enum class ClientFault {
    malformed,        // a request the protocol does not know
    left_mid_request, // a client went away in the middle of a request
    not_reading,      // a client that sends requests but does not read the answers
    stalled,          // a request left half sent past the limit
    other_user,       // a client of another user, turned away
};

class FaultLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kInterval {60};

    explicit FaultLog(const EventLog& log) : log_(log) {}

    // A fault of `kind`, told by `message`: logged, or counted when one of
    // its kind was logged less than kInterval ago.
    void note(ClientFault kind, const std::string& message, Clock::time_point now = Clock::now());
    // Logs the counts whose interval is over.
    void flush_due(Clock::time_point now = Clock::now());
    // Logs every count, at the driver's end.
    void flush_all();
    // When the next count is due, if any is waiting.
    std::optional<Clock::time_point> next_due() const;

private:
    struct Kind {
        std::optional<Clock::time_point> logged; // when one of its kind was last logged
        std::size_t counted = 0;                 // faults since then, not logged
    };
    static constexpr std::size_t kKinds = 5;
    void log_count(std::size_t kind);

    const EventLog& log_;
    std::array<Kind, kKinds> kinds_ {};
};

} // namespace driver
