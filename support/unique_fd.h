// The one owner of an open file descriptor: it closes the descriptor when
// it goes, hands it on when moved, and lets it go with release(). A
// descriptor closed by the owner keeps errno as it was, so that the reason
// of a failure met just before survives the clean-up and can still be told.
#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace support {

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes `fd`, which may be -1 (as a failed open gives it).
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }

    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(fd_, -1); }

    // Closes the descriptor held, if any, and holds `fd` instead.
    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0 && fd_ != fd) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

    // Closes the descriptor now and tells whether the system closed it
    // cleanly (errno says why not), for a file whose last write may fail
    // only there. True when nothing was held.
    bool close() noexcept
    {
        if (fd_ < 0)
            return true;
        return ::close(release()) == 0;
    }

private:
    int fd_ = -1;
};

} // namespace support
