// What GetKey keeps from one call to the next: whether it has read its
// settings, the national Alt-key layout, the multitasker's name, the last
// key it gave, and its watch of the date.
#pragma once

#include <optional>
#include <string>

#include "installer/input/get_key.h"
#include "installer/program/program.h"

namespace installer {

struct KeyState {
    bool initialised = false;
    std::string national; // the national Alt-key scan codes
    std::optional<VideoKind> multitasker; // the kind under which idle polls give up the time slice
    KeyInput last;
    int day = -1;  // the day of the month last seen
    int calls = 0; // polls since the settings were read
};

// The key input's part of `program`.
inline KeyState& key_state(Program& program) { return program.keys.get(); }

} // namespace installer
