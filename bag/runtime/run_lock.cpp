// Advisory locks over flock(), polled so that every wait ends.
#include "bag/runtime/run_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "bag/runtime/console.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/stop_signals.h"

namespace bag {

namespace {

constexpr std::chrono::seconds kDefaultWait {30};
constexpr std::chrono::milliseconds kPoll {20};

// True when the descriptor and the path still name one file.
bool still_named(int fd, const std::string& path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

std::chrono::milliseconds lock_wait()
{
    const char* text = std::getenv("MAILBAG_LOCK_WAIT");
    if (text == nullptr || *text == '\0')
        return kDefaultWait;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds < 0 || seconds > kDefaultWait.count())
        return kDefaultWait;
    return std::chrono::seconds(seconds);
}

LockResult RunLock::acquire(const std::string& path, LockKind kind, bool create)
{
    release();
    const int operation = (kind == LockKind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + lock_wait();
    path_ = path;
    for (;;) {
        if (!fd_.valid()) {
            // Opening for reading is enough for flock(), and opens files
            // that the run may read but not write. A file that the run may
            // create is never reached through a link at its name, which
            // would make the file the link points at; the link is then left
            // for the open that follows to refuse. A file that this lock
            // makes is noted, so that a run that fails can take it away.
            created_ = false;
            const int follow = create ? O_NOFOLLOW : 0;
            const int flags = O_CLOEXEC | O_NONBLOCK | follow;
            fd_.reset(::open(path.c_str(), O_RDONLY | flags));
            if (!fd_.valid() && create && errno == EACCES)
                fd_.reset(::open(path.c_str(), O_WRONLY | flags));
            if (!fd_.valid() && create && errno == ENOENT) {
                fd_.reset(::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | flags, 0666));
                if (!fd_.valid() && errno == EEXIST)
                    continue;   // made by another run a moment ago: looked at again
                created_ = fd_.valid();
            }
            if (!fd_.valid())
                return LockResult::no_file;
            struct stat st {};
            if (::fstat(fd_.get(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
                // Devices and pipes are never shared by two runs as files
                // are; they are not locked (nor kept open: a pipe would
                // keep a reader too many).
                release();
                return LockResult::locked;
            }
        }
        if (::flock(fd_.get(), operation) == 0) {
            if (still_named(fd_.get(), path))
                return LockResult::locked;
            release();   // the file was replaced while the run waited
            created_ = false;
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return LockResult::locked;   // a file system without locks
        if (stop_requested())
            return LockResult::stopped;
        if (std::chrono::steady_clock::now() >= deadline)
            return LockResult::busy;
        std::this_thread::sleep_for(kPoll);
    }
}

void RunLock::remove_created_if_empty()
{
    struct stat st {};
    if (created_ && fd_.valid() && ::fstat(fd_.get(), &st) == 0 && st.st_size == 0 &&
        still_named(fd_.get(), path_))
        ::unlink(path_.c_str());
    created_ = false;
}

bool lock_for_append(RunLock& lock, const std::string& path)
{
    switch (lock.acquire(path, LockKind::exclusive, true)) {
    case LockResult::busy:
        say(in_use_by_another_run(path));
        explain(path, kInUseReason);
        return false;
    case LockResult::stopped:
        say(kStoppedMessage);
        explain("", kStoppedReason);
        return false;
    default:
        return true;
    }
}

} // namespace bag
