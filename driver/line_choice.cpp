// Parsing and printing line source names.
#include "line_choice.h"

#include <charconv>

namespace driver {

// Rebuilds the name from the parsed fields. parse_line_choice drops the brackets around an IPv6
// host, so a host with a colon gets them back here: host "::1" with port 5000 gives
// "tcp:[::1]:5000", which parses to the same choice again.
std::string LineChoice::text() const
{
    switch (type) {
    case Type::none:
        return "none";
    case Type::serial:
        return "serial:" + path;
    case Type::tcp:
        return "tcp:" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
               std::to_string(port);
    case Type::file:
        return "file:" + path;
    }
    return "none";
}

std::variant<LineChoice, std::string> parse_line_choice(std::string_view text)
{
    LineChoice choice;
    const auto colon = text.find(':');
    const std::string_view kind = text.substr(0, colon);
    // Without a colon, `kind` is the whole text and `rest` stays empty. That is why "none" has to
    // be accepted before the test for an empty `rest`, which also turns down "serial:" with no
    // device.
    const std::string_view rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);

    if (text == "none")
        return choice;
    if (colon == std::string_view::npos || rest.empty())
        return "line source \"" + std::string(text) +
               "\" is not one of none, serial:DEVICE, tcp:HOST:PORT, file:PATH";

    if (kind == "serial" || kind == "file") {
        choice.type = kind == "serial" ? LineChoice::Type::serial : LineChoice::Type::file;
        choice.path = std::string(rest);
        return choice;
    }
    if (kind == "tcp") {
        // The port follows the last colon; an IPv6 address stands in brackets.
        const auto last = rest.rfind(':');
        // A last colon at position 0, as in ":5000", means the host is empty.
        if (last == std::string_view::npos || last == 0)
            return "tcp line \"" + std::string(rest) + "\" needs HOST:PORT";
        std::string_view host = rest.substr(0, last);
        const std::string_view digits = rest.substr(last + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        unsigned port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // from_chars stops at the first character that is not a digit, so only the comparison with
        // the end of `digits` turns down "80x"; empty digits or "-1" already give an error. The
        // range is tested before the cast to 16 bits, which would turn 65536 into 0.
        if (error != std::errc{} || end != digits.data() + digits.size() || port == 0 || port > 65535)
            return "tcp line port \"" + std::string(digits) + "\" is not a number from 1 to 65535";
        choice.type = LineChoice::Type::tcp;
        choice.host = std::string(host);
        choice.port = static_cast<std::uint16_t>(port);
        return choice;
    }
    return "line source kind \"" + std::string(kind) + "\" is not one of none, serial, tcp, file";
}

} // namespace driver
