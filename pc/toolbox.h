// The toolbox: the small routines over DOS and the BIOS that the
// installer's modules call.
//
//  - File handles: create, open with a sharing mode, read, write, seek,
//    close, delete. Each call sets the toolbox's last error code: 0 after
//    a success, else the DOS error code, readable until the next call.
//  - A text-line reader that keeps one file open between calls and gives
//    one line per call: lines end with CR LF (a lone LF is taken too), hold
//    at most 2048 characters (a longer line comes in pieces of 2048, so
//    nothing is lost), and a Ctrl-Z ends the text.
//  - A directory service (make, remove, change) that catches critical
//    errors itself for the length of the call and gives the DOS error code
//    (21 for a diskette drive without a disk).
//  - Drive queries, a writability probe, the beep, the exit-code service.
//  - A direct line writer into video memory.
//  - The on-screen clock: drawn from the user timer interrupt, which runs
//    at the polling points while the clock is on (no threads).
//  - A watched key: an action run the moment a key is pressed (from the
//    keyboard intercept of interrupt 15h), whatever the program is busy
//    with, for a key that ends the program from anywhere.
#pragma once

#include "pc/dos/dos.h"
#include "pc/machine/errors.h"
#include "pc/machine/memory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pc {

class Pc;
class ResidentStub;

struct ClockSetup {
    std::uint16_t segment = kColourVideoSegment; // where the clock is drawn
    std::uint16_t offset = 0;
    char separator = ':'; // the time separator of the country settings
    bool hour24 = false;  // 24-hour clock, else 12 hours with "a" or "p"
    bool seconds = true;  // show the seconds
    int width = 9;        // cells the clock takes; the text is right-aligned in them
    int row = 1, column = 70; // counted from 1
    std::uint8_t attribute = 0x07;
    bool no_snow = true;
};

class Toolbox {
public:
    explicit Toolbox(Pc& pc);
    ~Toolbox();
    Toolbox(const Toolbox&) = delete;
    Toolbox& operator=(const Toolbox&) = delete;

    Result<std::uint16_t> create(std::string_view path, std::uint8_t attributes = 0);
    Result<std::uint16_t> open(std::string_view path, std::uint8_t mode);
    Result<std::uint16_t> read(std::uint16_t handle, std::span<std::uint8_t> out);
    Result<std::uint16_t> write(std::uint16_t handle, std::string_view data);
    Result<std::uint32_t> seek(std::uint16_t handle, std::int32_t offset, Seek whence);
    int close(std::uint16_t handle);
    int remove(std::string_view path);
    int last_error() const { return last_error_; }
    void clear_last_error() { last_error_ = 0; }

    static constexpr std::size_t kMaxLine = 2048;
    // Opens `path` for the line reader (closing the file it had); 0 or the
    // DOS error code.
    int open_lines(std::string_view path);
    // The next line without its line end; nullopt at the end of the text.
    std::optional<std::string> next_line();
    void close_lines();

    enum class DirOp { make = 3, remove = 4, change = 5 };
    int directory(DirOp op, std::string_view path);

    char current_drive() const;
    // Selects the drive, reads the current drive back, restores the old one.
    bool drive_exists(char letter);
    // Free bytes, -1 when the drive cannot be read.
    std::int64_t free_space(char letter);
    // Creates and removes a probe file in the drive's root.
    bool writable(char letter);
    // Whether the first sector of the drive's disk can be read (an
    // absolute disk read; false for an empty diskette drive).
    bool first_sector_readable(char letter);
    // The largest free block of DOS memory, in bytes.
    std::uint32_t free_memory() const;

    void beep();
    // Replaces the code that the DOS terminate call reports.
    void set_exit_code(int code);

    // The segment the line writer writes to: -1 keeps it and writes
    // without waiting for the retrace, any other value becomes the segment
    // (the retrace wait is kept for B800h only).
    void set_line_segment(int segment);
    std::uint16_t line_segment() const { return line_segment_; }
    bool line_waits_for_retrace() const { return retrace_wait_; }
    void write_line(int row, int column, std::string_view text, std::uint8_t attribute);

    void clock_setup(const ClockSetup& setup);
    void clock_on();
    void clock_off();
    bool clock_running() const { return clock_on_; }
    // The clock's text for the current time, as drawn.
    std::string clock_text();

    // Runs `action` whenever the key of scan code `scan` is pressed with
    // at least the shift keys `held` (key_flag bits) down, at the moment
    // it arrives; the key does not reach the buffer when `action` returns.
    // The action may end the program (DOS terminate). A later call
    // replaces the key and the action; an empty action stops watching.
    void watch_key(std::uint8_t scan, std::uint8_t held, std::function<void()> action);

private:
    template <class T>
    Result<T> noted(Result<T> r)
    {
        last_error_ = code(r.error);
        return r;
    }
    int noted(Error e)
    {
        last_error_ = code(e);
        return last_error_;
    }
    void draw_clock();
    // Runs `call` with the toolbox's own critical-error handler in vector
    // 24h, which fails the call instead of asking the user.
    template <class F>
    auto with_own_critical_handler(F call);

    Pc& pc_;
    std::unique_ptr<ResidentStub> stub_;
    FarPtr critical_entry_{}, clock_entry_{}, old_timer_{}, key_entry_{}, old_keyboard_{};
    std::uint8_t watched_scan_ = 0, watched_held_ = 0;
    std::function<void()> key_action_;
    int last_error_ = 0;
    std::optional<std::uint16_t> lines_handle_;
    std::string line_buffer_;
    bool lines_ended_ = false;
    std::uint16_t line_segment_ = kColourVideoSegment;
    bool retrace_wait_ = true;
    ClockSetup clock_;
    bool clock_on_ = false;
    int last_second_ = -1;
};

} // namespace pc
