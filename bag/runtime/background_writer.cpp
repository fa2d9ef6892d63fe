// The writer thread of a large output file.
#include "bag/runtime/background_writer.h"

#include <cerrno>
#include <pthread.h>
#include <unistd.h>

#include "bag/runtime/stop_signals.h"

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
    queued_.notify_one();
    thread_.join();
}

template <class Done>
void BackgroundWriter::wait_until(std::unique_lock<std::mutex>& lock, Done done)
{
    while (!written_.wait_for(lock, kStopPoll, done)) {
        // The thread blocks the termination signals, so its write is
        // interrupted by a signal of its own, sent until the write gives up.
        if (stop_requested())
            ::pthread_kill(thread_.native_handle(), kWakeSignal);
    }
}

PageBuffer<char> BackgroundWriter::hand_over(PageBuffer<char> full, std::size_t n)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (error_ == 0 && n > 0) {
        queue_.push_back({std::move(full), n});
        queued_.notify_one();
    } else {
        return full;
    }
    // Every buffer is made before any is filled again, so that a large
    // file's memory does not depend on how fast its writes go.
    if (made_ < kBuffers) {
        ++made_;
        lock.unlock();
        return make_page_buffer<char>(buffer_size_);
    }
    wait_until(lock, [this] { return !spare_.empty(); });
    PageBuffer<char> next = std::move(spare_.front());
    spare_.pop_front();
    return next;
}

int BackgroundWriter::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    wait_until(lock, [this] { return queue_.empty() && !busy_; });
    return error_;
}

void BackgroundWriter::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return !queue_.empty() || stop_; });
        if (queue_.empty())
            return;
        // The buffer is the writer's alone until it goes back to spare_.
        Pending job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // After a failed write the rest is dropped.
        const bool write = error_ == 0;
        lock.unlock();
        const int error = write ? write_all(fd_, job.data.get(), job.size) : 0;
        lock.lock();
        if (error_ == 0)
            error_ = error;
        spare_.push_back(std::move(job.data));
        busy_ = false;
        written_.notify_all();
    }
}

} // namespace bag
