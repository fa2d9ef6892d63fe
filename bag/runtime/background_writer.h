// Writing a file's full buffers on a thread of their own.
//
// Handing a large file to the system costs about as much time as encoding
// or decoding it. An output file that outgrows its first buffer therefore
// gets a writer thread: full buffers are queued for it and the program goes
// on filling another while they are written. A few buffers are in flight
// at once, so that the thread finds the next one waiting when it finishes
// a write instead of sleeping until the program hands one over. Small
// files never start one. Errors are kept and reported when the file is
// next flushed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "bag/runtime/page_buffer.h"

namespace bag {

// Writes n bytes to fd in full; gives 0 or the errno of the failure, EINTR
// once a termination signal has come.
int write_all(int fd, const char* data, std::size_t n);

class BackgroundWriter {
public:
    // The buffers of a file, its own included: one being filled, the rest
    // queued or being written.
    static constexpr std::size_t kBuffers = 4;

    BackgroundWriter(int fd, std::size_t buffer_size);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Queues `full` (its first n bytes count) and gives back a buffer to
    // fill next, waiting for one only when all are in flight. After a
    // failed write the data are dropped.
    PageBuffer<char> hand_over(PageBuffer<char> full, std::size_t n);

    // Waits until everything handed over is written; gives 0 or the errno
    // of the first write that failed.
    int wait();

private:
    struct Pending {
        PageBuffer<char> data;
        std::size_t size;
    };

    void loop();
    // Waits until `done` holds. After a termination signal it interrupts
    // the thread's write, which then fails, so that a pipe that is never
    // read cannot hold the run.
    template <class Done>
    void wait_until(std::unique_lock<std::mutex>& lock, Done done);

    int fd_;
    std::size_t buffer_size_;
    std::mutex mutex_;
    std::condition_variable queued_;    // the thread has work, or must stop
    std::condition_variable written_;   // a buffer came back
    std::deque<Pending> queue_;          // handed over, not yet written
    bool busy_ = false;                  // the thread is writing one
    bool stop_ = false;
    std::deque<PageBuffer<char>> spare_;    // written, free to fill
    std::size_t made_ = 1;               // buffers in use, the caller's first
    int error_ = 0;
    std::thread thread_;                 // started last, joined first
};

} // namespace bag
