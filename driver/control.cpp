// Starting, stopping and querying the driver. A background start forks a
// detached child that reports through a pipe whether it came up, so the
// start command returns only when the driver is ready or has failed.
#include "driver/control.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "driver/client.h"
#include "driver/local_socket.h"
#include "support/failure.h"
#include "support/unique_fd.h"
#include "support/write_all.h"

namespace driver {

namespace {

using Clock = std::chrono::steady_clock;

// How long a start waits for the new driver to report, and a stop for the
// driver to be gone.
constexpr std::chrono::seconds kStartLimit{10};
constexpr std::chrono::seconds kStopLimit{5};

constexpr const char* kProgram = "commdrv";

std::string absolute(const std::string& path)
{
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

// The child of a background start: detach, serve, and tell the parent
// through `report` whether the server came up ("R") or why not ("F...").
// Its standard error is the log once the server has opened it, so that
// nothing the process prints is lost.
[[noreturn]] void run_detached(const ServerOptions& options, support::UniqueFd report)
{
    ::setsid();
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    // The driver may outlive the directory it was started in.
    [[maybe_unused]] const int rc = ::chdir("/");

    int status = 0;
    try {
        Server::catch_signals();
        Server server(options);
        ::dup2(server.log_descriptor(), 2);
        support::write_all(report.get(), "R");
        report.reset();
        server.run();
    } catch (const std::exception& e) {
        support::write_all(report.get(), std::string("F") + e.what());
        status = 1;
    }
    ::_exit(status);
}

// The driver's status text as it may be shown on a terminal: its lines
// kept, a '?' in place of every other control character, so that no text
// from the socket can move the cursor or change the terminal.
std::string shown_lines(std::string text)
{
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7f)
            c = '?';
    }
    return text;
}

} // namespace

int start_in_background(ServerOptions options, std::string log_path)
{
    // The child leaves the current directory, so relative names are fixed now.
    options.socket_path = absolute(options.socket_path);
    if (!options.line.path.empty())
        options.line.path = absolute(options.line.path);
    log_path = absolute(log_path.empty() ? options.socket_path + ".log" : log_path);
    options.log_path = log_path;

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return support::fail(kProgram, std::string("cannot create a pipe: ") + std::strerror(errno));
    support::UniqueFd report_read(pipe_fds[0]);
    support::UniqueFd report_write(pipe_fds[1]);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return support::fail(kProgram, std::string("cannot start the driver: ") + std::strerror(errno));
    if (child == 0) {
        report_read.reset();
        run_detached(options, std::move(report_write));
    }
    report_write.reset();

    // Read the child's report until it closes the pipe or the limit passes.
    std::string report;
    const auto deadline = Clock::now() + kStartLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p {report_read.get(), POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            ::kill(child, SIGTERM);
            report = "Fthe driver did not become ready within " + std::to_string(kStartLimit.count()) + " s";
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(report_read.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buffer, static_cast<std::size_t>(n));
        if (report == "R")
            break;
    }
    report_read.reset();

    if (report == "R") {
        std::printf("commdrv: started, pid %d, socket %s, log %s\n", static_cast<int>(child),
                    options.socket_path.c_str(), log_path.c_str());
        return 0;
    }
    // The child has ended or is ending; collect it so that it leaves no zombie.
    ::waitpid(child, nullptr, 0);
    return support::fail(kProgram,
                         report.empty() ? "the driver ended while starting; see " + log_path : report.substr(1));
}

int run_in_foreground(ServerOptions options, const std::string& log_path)
{
    options.log_path = log_path;
    try {
        Server::catch_signals();
        Server server(options);
        std::printf("commdrv: ready on %s (pid %d)\n", options.socket_path.c_str(), static_cast<int>(::getpid()));
        std::fflush(stdout);
        server.run();
    } catch (const std::exception& e) {
        return support::fail(kProgram, e.what());
    }
    return 0;
}

int stop_driver(const std::string& socket_path)
{
    Client client(socket_path, std::chrono::seconds(2));
    if (!client.stop())
        return support::fail(kProgram,
                             client.refused().empty() ? "no driver answers on " + socket_path : client.refused());
    // The driver answers before it ends; wait until its socket is gone.
    const auto deadline = Clock::now() + kStopLimit;
    while (Clock::now() < deadline) {
        if (!support::UniqueFd(connect_local(socket_path)).valid()) {
            std::printf("commdrv: stopped the driver on %s\n", socket_path.c_str());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return support::fail(kProgram, "the driver on " + socket_path + " did not end within " +
                                       std::to_string(kStopLimit.count()) + " s");
}

int show_status(const std::string& socket_path)
{
    Client client(socket_path, std::chrono::seconds(2));
    const auto text = client.status();
    if (!text && !client.refused().empty())
        return support::fail(kProgram, client.refused());
    if (!text)
        return support::fail(kProgram, "no driver answers on " + socket_path, kNoDriverStatus);
    std::fputs(shown_lines(*text).c_str(), stdout);
    return 0;
}

} // namespace driver
