// Keys that came from the terminal faster than the program takes them (a
// paste, or typing ahead while the program is busy): they wait here, on
// the host, and move into the 15-key type-ahead buffer in their order as
// the program makes room there, so that none is lost. The queue is bounded;
// a key that finds it full is refused, as a full BIOS buffer refuses one.
#pragma once

#include "pc/frontend/keys.h"

#include <cstddef>
#include <deque>

namespace pc {

class Keyboard;

class HeldKeys {
public:
    static constexpr std::size_t kLimit = 4096;

    // Queues a key behind those waiting; false when the queue is full.
    bool hold(KeyPress key);
    // Moves waiting keys into the type-ahead buffer while it has room.
    void release_into(Keyboard& keyboard);
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }

private:
    std::deque<KeyPress> keys_;
};

} // namespace pc
