// The sign of life of a run: while the run goes on, a thread of its own
// sets the time of a file in its run folder once a second. When the run is
// cut off (the program killed, the machine gone down), the file keeps the
// last time the run was alive, and a later start takes nothing changed
// after that time (and a margin) for the run's work.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "installer/journal/host_tree.h"

namespace installer {

// The name of the stamp inside a run folder.
inline constexpr const char* kAliveName = "alive";

// How much later than the last stamp the run may still have changed
// something: the stamp's period and the file systems' clock steps.
inline constexpr int kAliveMarginSeconds = 2;

class AliveStamp {
public:
    AliveStamp() = default;
    ~AliveStamp() { stop(); }
    AliveStamp(const AliveStamp&) = delete;
    AliveStamp& operator=(const AliveStamp&) = delete;

    // Starts stamping the open file `fd` (which must stay open until stop).
    void start(int fd);
    void stop();

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

// The time after which nothing in the drives is the work of the run whose
// folder is `run`: its last stamp and the margin; without a stamp, the
// time of its journal `journal` and the margin.
std::optional<host::Time> CutOffTime(int run, int journal);

} // namespace installer
