// Logging client faults once per interval for each kind, with counts.
#include "driver/fault_log.h"

namespace driver {

namespace {

// What the count line says of each kind, in the order of ClientFault.
constexpr std::array<const char*, 5> kSummaries = {
    "malformed requests",
    "clients that left in the middle of a request",
    "clients dropped for not reading their answers",
    "clients dropped for a request left unfinished",
    "clients of another user turned away",
};

} // namespace

void FaultLog::note(ClientFault kind, const std::string& message, Clock::time_point now)
{
    // Faults at 0 s, 10 s and 20 s write one line and leave a count of 2; one at 70 s writes that
    // count first, unless flush_due already has, then its own message.
    Kind& k = kinds_[static_cast<std::size_t>(kind)];
    if (k.logged && now - *k.logged < kInterval) {
        ++k.counted;
        return;
    }
    if (k.counted > 0)
        log_count(static_cast<std::size_t>(kind));
    log_.write(message + " (others like it are counted, one line a minute)");
    k.logged = now;
}

// Leaves `logged` alone, so a caller that goes on logging must restart the interval itself.
void FaultLog::log_count(std::size_t kind)
{
    Kind& k = kinds_[kind];
    log_.write(std::to_string(k.counted) + " more " + kSummaries[kind] + " in the last " +
               std::to_string(kInterval.count()) + " s");
    k.counted = 0;
}

void FaultLog::flush_due(Clock::time_point now)
{
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        Kind& k = kinds_[kind];
        if (k.counted > 0 && k.logged && now - *k.logged >= kInterval) {
            log_count(kind);
            // The count line opens a new interval, so a fault just after it is counted rather than
            // written.
            k.logged = now;
        }
    }
}

// Ignores the interval, so counts not yet due are written too.
void FaultLog::flush_all()
{
    for (std::size_t kind = 0; kind < kKinds; ++kind)
        if (kinds_[kind].counted > 0)
            log_count(kind);
}

std::optional<FaultLog::Clock::time_point> FaultLog::next_due() const
{
    std::optional<Clock::time_point> first;
    // Uses the same limit as flush_due, so a flush at the returned time finds that count due.
    for (const Kind& k : kinds_)
        if (k.counted > 0 && k.logged && (!first || *k.logged + kInterval < *first))
            first = *k.logged + kInterval;
    return first;
}

} // namespace driver
