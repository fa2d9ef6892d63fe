// Names shown safely, and the reason line on standard error.
#include "bag/runtime/console.h"

namespace bag {

namespace {

std::string& program_name()
{
    // Made on the first call; this default stands until set_program_name() replaces it.
    static std::string name = "mailbag";
    return name;
}

} // namespace

std::string shown(std::string_view name)
{
    std::string text(name);
    for (char& c : text) {
        // Where plain char is signed, bytes from 128 up would be negative, pass the test below
        // 0x20 and become '?'.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '?';
    }
    return text;
}

void set_program_name(std::string_view name) { program_name() = std::string(name); }

void explain(std::string_view name, std::string_view reason)
{
    std::fflush(stdout);
    std::string line = program_name() + ": ";
    if (!name.empty())
        line += shown(name) + ": ";
    line += std::string(reason) + "\n";
    // A single call for the whole line keeps other threads' messages out of its middle.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace bag
