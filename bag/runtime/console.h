// Messages of the tools. Every message goes to standard output, exactly as
// given, line ends and blanks included; a failure adds one line on
// standard error, "<tool>: <name>: <reason>", with the system's reason.
//
// A name put into a message (a path, an entry, a line of an input) may
// come from a mailbag or a folder that others write, so it is shown with a
// '?' in place of each control character (the bytes 0 to 31 and 127): no
// name can move the cursor, change the terminal's state or begin a line of
// its own. Bytes from 128 up, the letters of DOS code pages and UTF-8, are
// shown as they are.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace bag {

inline void say(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// `name` with a '?' in place of each control character.
std::string shown(std::string_view name);

// The tool's name that begins its lines on standard error; set once, at
// the start of a run.
void set_program_name(std::string_view name);

// Writes "<tool>: <name>: <reason>" and a line end to standard error, the
// name shown as shown() gives it ("<tool>: <reason>" for an empty name); standard output is flushed first, so
// that the two streams, sent to one place, come in order.
void explain(std::string_view name, std::string_view reason);

} // namespace bag
