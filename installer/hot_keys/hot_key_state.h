// What the hot keys keep for the whole run: the hooks they hand their
// results to, the shared file-name text, the mask of the keys running now,
// and the help text, fetched once, with whether it is showing.
#pragma once

#include <cstddef>
#include <string>

#include "installer/hot_keys/hot_key_hooks.h"
#include "installer/program/program.h"

namespace installer {

// One bit per scan code of the mask of the keys running.
inline constexpr std::size_t kRunningMaskBytes = 32;

struct HotKeyState {
    HotKeyHooks hooks;
    std::string file_name;
    std::string running = std::string(kRunningMaskBytes, '\0');
    std::string help_text;
    bool help_showing = false;
};

// The hot keys' part of `program`.
inline HotKeyState& hot_key_state(Program& program) { return program.hot_keys.get(); }

} // namespace installer
