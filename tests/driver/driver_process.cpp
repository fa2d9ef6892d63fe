// Starting and ending the driver program, and raw socket access, for the
// driver's tests.
#include "driver_process.h"

#include "driver/local_socket.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Launches the driver with posix_spawn, which is handed this environment, and collects its output
// through a pipe until the ready line shows up. From then on signal, wait and the destructor share
// pid_ and reaped_, so that a process already collected is not signalled again. RawConnection
// works on a socket of its own and keeps received bytes in pending_ until they form a frame. Waits
// are measured against one deadline per call, so interruptions and partial reads do not extend
// them.
extern char** environ;

namespace driver_test {

namespace {

using Clock = std::chrono::steady_clock;

// Stops at zero because poll takes a negative timeout as "wait for ever". A deadline already
// passed therefore still gets one look without waiting.
int millis_until(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

std::string commdrv_path()
{
    return COMMDRV_PATH;
}

DriverProcess::DriverProcess(const std::string& socket, const std::string& log,
                             const std::vector<std::string>& extra)
{
    std::vector<std::string> argv {commdrv_path(), "run", "--socket", socket, "--log", log};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // These pointers lead into the strings of argv, so argv must stay unchanged until the spawn is
    // done. The list has to end with a null pointer.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the driver, while the copies made on 1
    // and 2 stay open there. The parent closes its write end after the spawn, as otherwise read
    // would never see the end of the output when the driver dies.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    const int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_fd_ = out[0];
    // posix_spawn returns its error number instead of setting errno. With pid_ at -1, signal, wait
    // and the destructor leave processes alone.
    if (rc != 0) {
        pid_ = -1;
        return;
    }

    // Read until the ready line has come, the program ends, or ten seconds pass.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The search covers all output so far, since the ready line may arrive split over several
    // reads.
    while (output_.find("ready on") == std::string::npos) {
        pollfd p {out_fd_, POLLIN, 0};
        const int n = ::poll(&p, 1, millis_until(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the time is up. Like the end of the output below, it leaves ready_ false and
        // keeps what was printed for the test's message.
        if (n <= 0)
            return;
        char buffer[512];
        const ssize_t got = ::read(out_fd_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        output_.append(buffer, static_cast<std::size_t>(got));
    }
    ready_ = true;
}

DriverProcess::~DriverProcess()
{
    // A driver stopped by SIGSTOP would not act on SIGTERM until continued, so SIGCONT goes first.
    // SIGKILL follows only after five seconds, and the second wait collects the process so that no
    // zombie stays.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        if (!wait(std::chrono::seconds(5))) {
            ::kill(pid_, SIGKILL);
            wait(std::chrono::seconds(5));
        }
    }
    if (out_fd_ >= 0)
        ::close(out_fd_);
}

void DriverProcess::signal(int number) const
{
    // Once collected, the number may belong to another process, hence the check of reaped_.
    if (pid_ > 0 && !reaped_)
        ::kill(pid_, number);
}

std::optional<int> DriverProcess::wait(std::chrono::milliseconds limit)
{
    if (pid_ <= 0)
        return std::nullopt;
    const auto deadline = Clock::now() + limit;
    // Polls every 5 ms without blocking, and looks at least once even with a zero limit. The
    // status can be collected only once: a later call finds no child and returns nothing, so
    // callers must keep the first answer.
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            // An end by SIGKILL, signal 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

RawConnection::RawConnection(const std::string& socket)
{
    // A driver busy with other clients may find its queue of new
    // connections full for a moment (EAGAIN); a real client waits for room.
    eventually([&] {
        fd_ = driver::connect_local(socket);
        return fd_ >= 0 || errno != EAGAIN;
    });
}

RawConnection::~RawConnection()
{
    close();
}

void RawConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second close harmless, as when the destructor follows an explicit one.
    fd_ = -1;
}

void RawConnection::send(const std::string& bytes) const
{
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        // MSG_NOSIGNAL turns a connection closed by the driver into an error here, where SIGPIPE
        // would end the whole test program. A short send continues from done.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::optional<driver::Frame> RawConnection::reply(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (fd_ >= 0) {
        // Parsing comes before reading because an earlier read may have brought more than one
        // frame. Just the used bytes are removed, and the rest waits for the next call.
        const driver::Parse parsed = driver::parse_reply(pending_);
        if (parsed.state == driver::Parse::State::frame) {
            pending_.erase(0, parsed.used);
            return parsed.frame;
        }
        if (parsed.state == driver::Parse::State::malformed)
            return std::nullopt;
        pollfd p {fd_, POLLIN, 0};
        if (::poll(&p, 1, millis_until(deadline)) <= 0)
            return std::nullopt;
        char buffer[512];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0)
            return std::nullopt;
        if (n > 0)
            pending_.append(buffer, static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

bool RawConnection::closed_by_peer(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (fd_ >= 0) {
        pollfd p {fd_, POLLIN, 0};
        if (::poll(&p, 1, millis_until(deadline)) <= 0)
            return false;
        // Bytes that still arrive are read and dropped, since the close shows only behind them. A
        // reply wanted by the test must be fetched before this call.
        char buffer[512];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
    return false;
}

BackgroundDriver::BackgroundDriver(const std::string& start_output)
{
    const auto at = start_output.find("pid ");
    // The number starts four characters on, after "pid ". Text that is no number gives 0 from
    // atoi, which becomes -1 below.
    if (at != std::string::npos)
        pid_ = std::atoi(start_output.c_str() + at + 4);
    if (pid_ <= 0)
        pid_ = -1;
}

BackgroundDriver::~BackgroundDriver()
{
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
}

} // namespace driver_test
