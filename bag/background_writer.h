// Writing a file's full buffers on a thread of their own.
//
// Handing a large file to the system costs about as much time as encoding
// or decoding it. An output file that outgrows its first buffer therefore
// gets a writer thread: the full buffer is handed over and the program goes
// on filling a second one while the first is written. Small files never
// start one. Errors are kept and reported when the file is next flushed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace bag {

// Writes n bytes to fd in full; gives 0 or the errno of the failure, EINTR
// once a termination signal has come.
int write_all(int fd, const char* data, std::size_t n);

class BackgroundWriter {
public:
    BackgroundWriter(int fd, std::size_t buffer_size);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Waits until the buffer handed over before is written, then takes
    // `full` (its first n bytes count) and gives back a buffer to fill next.
    // After a failed write the data are dropped.
    std::unique_ptr<char[]> hand_over(std::unique_ptr<char[]> full, std::size_t n);

    // Waits until everything handed over is written; gives 0 or the errno
    // of the first write that failed.
    int wait();

private:
    void loop();
    // Waits until the thread has written what it was given. After a
    // termination signal it interrupts the thread's write, which then
    // fails, so that a pipe that is never read cannot hold the run.
    void wait_idle(std::unique_lock<std::mutex>& lock);

    int fd_;
    std::size_t buffer_size_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<char[]> pending_;   // being written, or to be written
    std::size_t pending_size_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::unique_ptr<char[]> spare_;     // written, free to be filled again
    int error_ = 0;
    std::thread thread_;                 // started last, joined first
};

} // namespace bag
