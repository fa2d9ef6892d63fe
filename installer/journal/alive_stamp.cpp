// Stamping a run's sign of life, and reading it back.
#include "installer/journal/alive_stamp.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

namespace installer {

void AliveStamp::start(int fd)
{
    stop();
    stopping_ = false;
    // The thread takes no signal: the program's own handlers run where the
    // program polls for them. It is made with every signal blocked, and
    // the caller's mask comes back at once.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    thread_ = std::thread([this, fd] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            ::futimens(fd, nullptr);
            wake_.wait_for(lock, std::chrono::seconds(1));
        }
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void AliveStamp::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::optional<host::Time> CutOffTime(int run, int journal)
{
    host::Entry stamp = host::entry_of(run, kAliveName);
    if (stamp.kind != host::Kind::file)
        stamp = host::entry_of(journal);
    if (stamp.kind != host::Kind::file)
        return std::nullopt;
    return host::Time {stamp.mtime_s + kAliveMarginSeconds, stamp.mtime_ns};
}

} // namespace installer
