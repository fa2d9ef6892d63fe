// The places where the hot keys hand their result on: a file name to edit,
// the line and emulation screens, a path to show, and one feature of its
// own for each of the remaining keys. This program has nothing behind any
// of them, so each does nothing with what it is given; a caller may put
// its own operation in place (the tests watch the hand-offs that way).
#pragma once

#include <functional>
#include <string>

namespace installer {

struct HotKeyHooks {
    std::function<void(const std::string& name)> name;        // Alt-E: a checked full file name
    std::function<void()> line;                               // Alt-T with a line
    std::function<void(const std::string& module)> emulation; // Alt-T without one
    std::function<void(const std::string& path)> path;        // Alt-V: the path answered
    std::function<void(int scan)> feature;                    // the other keys, by scan code
};

// The hooks in force in the current program; every one starts empty, and
// an empty one does nothing.
HotKeyHooks& hot_key_hooks();

// The shared file-name text that the emulation hook reads while it runs.
std::string& hot_key_file_name();

} // namespace installer
