// The line's buffer and the non-blocking reads that fill it.
#include "driver/line.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace driver {

Line::Line(const LineChoice& choice) : choice_(choice)
{
    switch (choice.type) {
    case LineChoice::Type::none:
        break;
    case LineChoice::Type::serial:
        fd_ = open_serial(choice.path, saved_);
        restore_ = true;
        break;
    case LineChoice::Type::tcp:
        fd_ = open_tcp(choice.host, choice.port);
        break;
    case LineChoice::Type::file:
        fd_ = open_file(choice.path, file_);
        break;
    }
}

Line::~Line() { end(); }

int Line::watch_fd() const
{
    if (!fd_.valid() || ended_ || buffer_.size() >= kLineBufferLimit)
        return -1;
    return fd_.get();
}

void Line::end()
{
    ended_ = true;
    if (fd_.valid() && restore_)
        ::tcsetattr(fd_.get(), TCSANOW, &saved_);
    fd_.reset();
}

bool Line::pump()
{
    bool went = false;
    while (watch_fd() >= 0) {
        // Ask first instead of reading blindly: a named pipe that no writer
        // has opened yet reads as its end, but polls as nothing to read.
        pollfd p {fd_.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        if ((p.revents & POLLIN) == 0) {
            end();
            went = !file_;
            break;
        }
        unsigned char chunk[4096];
        const std::size_t room = kLineBufferLimit - buffer_.size();
        const ssize_t n = ::read(fd_.get(), chunk, room < sizeof chunk ? room : sizeof chunk);
        if (n > 0) {
            buffer_.insert(buffer_.end(), chunk, chunk + n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (errno == EINTR)
                continue;
            break;
        }
        // End of input, or an error such as a terminal whose other side
        // closed (EIO) or a reset connection: the source is gone.
        end();
        went = !file_;
        break;
    }
    return went;
}

std::optional<std::uint8_t> Line::take()
{
    if (buffer_.empty())
        return std::nullopt;
    const std::uint8_t c = buffer_.front();
    buffer_.pop_front();
    return c;
}

std::string Line::state() const
{
    if (!present())
        return "none";
    if (gone())
        return "gone";
    if (ended_)
        return file_ ? "idle" : "ended";
    return "open";
}

} // namespace driver
