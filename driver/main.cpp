// commdrv: the resident communications driver for the installer's virtual
// PC. It answers the driver's interrupt functions over a local socket,
// keeps the values it is given while it runs, and connects the mail
// service's serial line to a device, a loopback TCP peer or a file.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/control.h"
#include "driver/line_choice.h"
#include "driver/local_socket.h"
#include "support/failure.h"
#include "support/standard_options.h"

namespace {

constexpr const char* kUsage =
    "usage: commdrv start  [--socket PATH] [--line SOURCE] [--port N] [--log FILE]\n"
    "       commdrv run    [--socket PATH] [--line SOURCE] [--port N] [--log FILE]\n"
    "       commdrv stop   [--socket PATH]\n"
    "       commdrv status [--socket PATH]\n"
    "\n"
    "start   runs the driver in the background and returns once it is ready\n"
    "run     runs the driver in the foreground until it is stopped or signalled\n"
    "stop    ends the driver that listens on the socket\n"
    "status  shows what the driver holds (exit status 3 when none answers)\n"
    "\n"
    "--socket PATH  the driver's socket; default $INSTALLER_DRIVER, else\n"
    "               $XDG_RUNTIME_DIR/commdrv.sock, else commdrv.sock in the\n"
    "               private directory ${TMPDIR:-/tmp}/commdrv-UID (mode 700)\n"
    "--line SOURCE  none (the default), serial:DEVICE (a serial device or\n"
    "               pseudo-terminal, put into raw mode), tcp:HOST:PORT (a peer\n"
    "               on a loopback address), file:PATH (a file or named pipe)\n"
    "--port N       the port number the line answers to, 0 to 255; default 0\n"
    "--log FILE     where events are logged; default standard error for run,\n"
    "               the socket path followed by \".log\" for start\n"
    "\n"
    "Exit status: 0 on success, 1 when the driver cannot start or stop,\n"
    "2 for a bad command line, 3 from status when no driver answers.\n";

struct Arguments {
    std::string command;
    std::string socket;
    std::string line = "none";
    std::string port = "0";
    std::string log;
};

// A bad command line gets one line that says what is wrong and where the
// help is, not the whole usage text.
int usage_error(const std::string& message)
{
    return support::fail("commdrv", message + "; try \"commdrv --help\"", support::kUsageStatus);
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = support::standard_option(std::vector<std::string>(argv, argv + argc), "commdrv", kUsage))
        return *done;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return usage_error("no command given");
    // Help asked for with more words after it ("commdrv --help run") is
    // still help.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }

    Arguments a;
    a.command = std::string(args[0]);
    const bool serves = a.command == "start" || a.command == "run";
    if (!serves && a.command != "stop" && a.command != "status")
        return usage_error("unknown command \"" + a.command + "\"");

    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view option = args[i];
        std::string* target = option == "--socket" ? &a.socket
                              : !serves            ? nullptr
                              : option == "--line" ? &a.line
                              : option == "--port" ? &a.port
                              : option == "--log"  ? &a.log
                                                   : nullptr;
        if (target == nullptr)
            return usage_error("unknown option \"" + std::string(option) + "\" for " + a.command);
        if (i + 1 >= args.size())
            return usage_error("option " + std::string(option) + " needs a value");
        *target = std::string(args[++i]);
    }

    const std::string socket = driver::resolve_socket_path(a.socket);
    // A driver makes its private directory before anything goes into it
    // (the log of a background start comes first); nothing of ours can be
    // listening in one that others may write.
    if (const std::string refused = driver::check_socket_dir(socket, serves); !refused.empty())
        return support::fail("commdrv", refused,
                             a.command == "status" ? driver::kNoDriverStatus : support::kFailureStatus);
    if (a.command == "stop")
        return driver::stop_driver(socket);
    if (a.command == "status")
        return driver::show_status(socket);

    driver::ServerOptions options;
    options.socket_path = socket;
    auto choice = driver::parse_line_choice(a.line);
    if (const auto* problem = std::get_if<std::string>(&choice))
        return usage_error(*problem);
    options.line = std::get<driver::LineChoice>(choice);

    unsigned port = 0;
    const auto [end, error] = std::from_chars(a.port.data(), a.port.data() + a.port.size(), port);
    if (error != std::errc{} || end != a.port.data() + a.port.size() || port > 255)
        return usage_error("port \"" + a.port + "\" is not a number from 0 to 255");
    options.port = static_cast<std::uint8_t>(port);

    return a.command == "start" ? driver::start_in_background(options, a.log)
                                : driver::run_in_foreground(options, a.log);
}
