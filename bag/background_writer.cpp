// The writer thread of a large output file.
#include "background_writer.h"

#include <cerrno>
#include <pthread.h>
#include <unistd.h>

#include "bag/stop_signals.h"

namespace bag {

namespace {

// How often a wait for the writer thread looks for a termination signal.
constexpr std::chrono::milliseconds kStopPoll {50};

} // namespace

int write_all(int fd, const char* data, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        // After a termination signal the file is cut back anyway: a write
        // to a pipe whose reader never reads must not keep the run.
        if (stop_requested())
            return EINTR;
        const ssize_t put = ::write(fd, data + done, n - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : EIO;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

BackgroundWriter::BackgroundWriter(int fd, std::size_t buffer_size)
    : fd_(fd), buffer_size_(buffer_size), thread_([this] { loop(); })
{
}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundWriter::wait_idle(std::unique_lock<std::mutex>& lock)
{
    while (!changed_.wait_for(lock, kStopPoll, [this] { return !busy_; })) {
        // The thread blocks the termination signals, so its write is
        // interrupted by a signal of its own, sent until the write gives up.
        if (stop_requested())
            ::pthread_kill(thread_.native_handle(), kWakeSignal);
    }
}

std::unique_ptr<char[]> BackgroundWriter::hand_over(std::unique_ptr<char[]> full, std::size_t n)
{
    std::unique_lock<std::mutex> lock(mutex_);
    wait_idle(lock);
    std::unique_ptr<char[]> next = std::move(spare_);
    if (error_ == 0 && n > 0) {
        pending_ = std::move(full);
        pending_size_ = n;
        busy_ = true;
    } else {
        next = next ? std::move(next) : std::move(full);
    }
    lock.unlock();
    changed_.notify_all();
    return next ? std::move(next) : std::make_unique_for_overwrite<char[]>(buffer_size_);
}

int BackgroundWriter::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    wait_idle(lock);
    return error_;
}

void BackgroundWriter::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stop_; });
        if (!busy_)
            return;
        // The buffer is the writer's alone until busy_ goes back to false.
        const char* data = pending_.get();
        const std::size_t n = pending_size_;
        lock.unlock();
        const int error = write_all(fd_, data, n);
        lock.lock();
        if (error_ == 0)
            error_ = error;
        spare_ = std::move(pending_);
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace bag
