// The source of the driver's serial line as the user names it on the
// command line: "none", "serial:DEVICE" (a serial device or pseudo-terminal),
// "tcp:HOST:PORT" (a loopback peer) or "file:PATH" (a file or named pipe).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace driver {

struct LineChoice {
    enum class Type { none, serial, tcp, file };
    Type type = Type::none;
    std::string path;         // serial and file
    std::string host;         // tcp
    std::uint16_t port = 0;   // tcp

    // The form the user gave, for messages and the status text.
    std::string text() const;
};

// A choice, or a message that says what is wrong with the text.
std::variant<LineChoice, std::string> parse_line_choice(std::string_view text);

} // namespace driver
