// The driver's serial line: the characters that arrive from the chosen
// source, kept in arrival order until a caller takes them. The source is
// read without waiting, and only while the buffer has room, so a fast
// source is held back rather than losing characters. When the source goes
// away the line counts as gone, but only after every character it had sent
// has been taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <termios.h>

#include "driver/line_choice.h"
#include "support/unique_fd.h"

namespace driver {

// A line source that cannot be opened; the text says which and why.
class LineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kLineBufferLimit = 64 * 1024;

class Line {
public:
    // Opens the source that `choice` names; throws LineError when it cannot.
    explicit Line(const LineChoice& choice);
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    const LineChoice& choice() const { return choice_; }

    // Whether a line was connected at all (the source is not "none").
    bool present() const { return choice_.type != LineChoice::Type::none; }

    // The descriptor to watch for more input, or -1 when nothing more is to
    // be read now (no source, source ended, or buffer full).
    int watch_fd() const;

    // Reads what the source has without waiting. Returns true when the
    // source went away during this call.
    bool pump();

    // The source went away and no character is left to take.
    bool gone() const { return ended_ && !file_ && buffer_.empty(); }
    // The source has ended: gone (perhaps with characters left) or, for a
    // regular file, read to its end.
    bool ended() const { return ended_; }
    bool waiting() const { return !buffer_.empty(); }
    std::size_t buffered() const { return buffer_.size(); }
    std::optional<std::uint8_t> take();

    // "none", "open", "idle" (a file read to its end), "ended" (characters left after the source went away) or "gone", for the status text.
    std::string state() const;

private:
    void end();

    LineChoice choice_;
    support::UniqueFd fd_;
    bool file_ = false;   // a regular file: its end leaves the line idle, not gone
    bool ended_ = false;
    bool restore_ = false;
    termios saved_ {};
    std::deque<std::uint8_t> buffer_;
};

// Opening the kinds of source; each returns a non-blocking descriptor or
// throws LineError. The serial one puts the terminal into raw mode and fills
// `saved` with the settings to put back.
support::UniqueFd open_serial(const std::string& path, termios& saved);
support::UniqueFd open_tcp(const std::string& host, std::uint16_t port);
support::UniqueFd open_file(const std::string& path, bool& regular);

} // namespace driver
