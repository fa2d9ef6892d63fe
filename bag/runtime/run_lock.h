// Advisory locks that keep runs of the tools on one file from mixing.
//
// packsack holds an exclusive lock on the mailbag (and its log) while it
// appends; opensack and bagsweep hold a shared one while they read it;
// replymemo holds an exclusive one on its work directory. A run that finds
// the file locked waits for it up to a bounded time and then gives up.
#pragma once

#include <chrono>
#include <string>

#include "support/unique_fd.h"

namespace bag {

// How long a run waits for a lock: 30 seconds, or the whole seconds that
// the environment variable MAILBAG_LOCK_WAIT gives (0 to not wait at all).
std::chrono::milliseconds lock_wait();

enum class LockKind { shared, exclusive };

enum class LockResult {
    locked,      // the lock is held
    no_file,     // the file could not be opened (the caller's own open reports it)
    busy,        // another run held it for the whole wait
    stopped,     // a termination signal came during the wait
};

class RunLock {
public:
    RunLock() = default;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock on the file at `path`, creating the file first when
    // `create` is set. The lock is checked to be on the file that the path
    // names once it is held, so a file replaced during the wait is locked
    // afresh.
    LockResult acquire(const std::string& path, LockKind kind, bool create);
    // Closing the only descriptor of the file drops the lock.
    void release() { fd_.reset(); }

    // Deletes the file that this lock created, while the lock is held, when
    // it is still empty and still at its name: a run that fails before it
    // wrote anything leaves no new file behind.
    void remove_created_if_empty();

private:
    support::UniqueFd fd_;
    std::string path_;
    bool created_ = false;   // the file was made by this lock
};

// Takes the exclusive lock on a file that the run appends to, creating the
// file; says why not and gives false when another run keeps it or a
// termination signal came during the wait.
bool lock_for_append(RunLock& lock, const std::string& path);

} // namespace bag
