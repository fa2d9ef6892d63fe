// Runs the real driver program in the foreground for a test: started on a
// socket in a temporary directory, ready once it has printed its ready
// line, and always ended (terminated, then killed) when the object goes.
#pragma once

#include "driver/protocol.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace driver_test {

// The path of the built driver program.
std::string commdrv_path();

class DriverProcess {
public:
    // Starts `commdrv run --socket SOCKET --log LOG EXTRA...` and waits up to
    // ten seconds for it to be ready. When it ends instead, ready() is false
    // and output() holds what it printed.
    DriverProcess(const std::string& socket, const std::string& log, const std::vector<std::string>& extra = {});
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

    void signal(int number) const;
    // Waits up to `limit` for the process to end; its exit status, or 128 +
    // the signal that ended it, or nothing when it is still running.
    std::optional<int> wait(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    bool ready_ = false;
    bool reaped_ = false;
    std::string output_;
};

// The driver that a `commdrv start` run put in the background, told by the
// pid in its output (-1 when there is none); killed when the object goes,
// so it never outlives the test whatever the test found.
class BackgroundDriver {
public:
    explicit BackgroundDriver(const std::string& start_output);
    ~BackgroundDriver();
    BackgroundDriver(const BackgroundDriver&) = delete;
    BackgroundDriver& operator=(const BackgroundDriver&) = delete;

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A raw connection for sending bytes that the client library would never
// send. Reads wait at most `limit`.
class RawConnection {
public:
    explicit RawConnection(const std::string& socket);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    void send(const std::string& bytes) const;
    // One reply frame, or nothing when none came in time or it was cut off.
    std::optional<driver::Frame> reply(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Whether the driver closed the connection within `limit`.
    bool closed_by_peer(std::chrono::milliseconds limit = std::chrono::seconds(5));
    void close();

private:
    int fd_ = -1;
    std::string pending_;
};

// Calls `ask` until it returns true or `limit` passes; the last answer.
template <class Ask>
bool eventually(Ask ask, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ask())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        struct timespec pause {0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace driver_test
