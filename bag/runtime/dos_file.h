// DOS text and byte files on the host, buffered in large blocks.
//
// Text mode follows the DOS conventions that mailbags and envelope lists use:
// reading turns a CR LF pair into LF, takes a lone LF as a line end, keeps a
// lone CR as an ordinary character and stops for good at a Ctrl-Z byte;
// writing turns every LF into CR LF. Byte mode passes everything unchanged.
// Neither class makes a system call per byte: an input file reads through a
// buffer of kReadSize bytes, an output file writes through one of
// kBufferSize, and an output file that outgrows its buffer is written on a
// thread of its own (background_writer.h).
//
// Once a termination signal has come (stop_signals.h), an InFile reads
// nothing more: its next refill fails with EINTR, and an open that waits
// for a FIFO's other end gives up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bag/runtime/background_writer.h"
#include "bag/runtime/page_buffer.h"
#include "bag/runtime/scan.h"
#include "support/unique_fd.h"

namespace bag {

enum class Mode { text, binary };

inline constexpr int kCtrlZ = 26;
// An output file's buffer, and what one system call hands over: 512 KiB,
// so that the writer thread's hand-overs and the calls cost little next to
// the copying (64 KiB took twice the copy's time for a large file), while a
// large file's four buffers (see BackgroundWriter) still stay within 2 MiB.
inline constexpr std::size_t kBufferSize = std::size_t{1} << 19;
// What an input file reads at once: small enough that the bytes the system
// copies in are still in the processor's cache when the codec reads them.
inline constexpr std::size_t kReadSize = std::size_t{1} << 18;

class InFile {
public:
    InFile() = default;
    InFile(const std::string& path, Mode mode) { open(path, mode); }
    ~InFile();
    InFile(InFile&& other) noexcept;
    InFile& operator=(InFile&& other) noexcept;
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    // Opens a regular file (or a device or pipe) for reading; a directory is
    // refused. On failure is_open() is false and error() holds the errno.
    bool open(const std::string& path, Mode mode);
    bool is_open() const { return fd_.valid(); }
    void close();

    // The next character, or -1 at the end of the data (end of file, a
    // Ctrl-Z in text mode, or a read error: see failed()).
    int get()
    {
        if (pending_ >= 0) {
            int c = pending_;
            pending_ = -1;
            return c;
        }
        if (pos_ < end_) {
            unsigned char c = buf_[pos_];
            if (mode_ == Mode::binary || (c != '\r' && c != kCtrlZ)) {
                ++pos_;
                return c;
            }
        }
        return get_slow();
    }

    // The next character without taking it.
    int peek()
    {
        if (pending_ < 0)
            pending_ = get();
        return pending_;
    }

    // Reads up to n characters (translated in text mode) into dst and gives
    // how many came; fewer than n only at the end of the data.
    std::size_t read(char* dst, std::size_t n);

    // Text mode: reads up to n characters as read() does and writes them to
    // out with a CR put back before every LF, as a text file's bytes go
    // into a bag; out needs room for 2 * n bytes. Gives the number of
    // characters read and sets `written` to the number of bytes written.
    // out may be written up to 15 bytes past what counts.
    std::size_t read_with_crs(unsigned char* out, std::size_t n, std::size_t& written);

    // Text mode: the next n characters (at most 96) without a copy, when
    // their bytes as they lie in the buffer are exactly what read_with_crs()
    // would write: all their line ends CR LF, no Ctrl-Z, the buffer holding
    // them whole with room to spare. Then `data` points at them (they may
    // be changed there), `written` is their length in bytes, they count as
    // read, and n is given; otherwise nothing is read and 0 is given. This
    // call never refills the buffer, so what it gives, and what earlier
    // calls of it gave, stays valid until any other call on this file.
    std::size_t read_text_in_place(unsigned char*& data, std::size_t n, std::size_t& written);

    // Reads one line of at most `limit` characters into `line`, its line end
    // included as a single LF. A longer line comes in pieces of `limit`
    // characters without a line end; a line of exactly `limit` characters
    // keeps its line end. A last line without a line end comes as it is.
    // Gives false, with `line` empty, only when nothing was left to read.
    bool read_line(std::string& line, std::size_t limit);

    // The same line as read_line() gives, without copying it when it can:
    // `line` then points into the file's buffer (a CR LF end shows as its
    // LF alone) and stays valid until the next call on this file; otherwise
    // the line is read into `spare` and `line` points there.
    bool read_line(std::string_view& line, std::string& spare, std::size_t limit)
    {
        // Most lines of a bag are data lines of 64 characters and CR LF:
        // one test, made here, tells such a line from the rest.
        constexpr std::size_t kData = 64;
        if (mode_ == Mode::text && pending_ < 0 && limit > kData && end_ - pos_ > kData + 1) {
            unsigned char* src = buf_.get() + pos_;
            if (src[kData] == '\r' && src[kData + 1] == '\n' && !any_of3_in64(src, '\n', '\r', kCtrlZ)) {
                src[kData] = '\n';
                line = std::string_view(reinterpret_cast<const char*>(src), kData + 1);
                pos_ += kData + 2;
                return true;
            }
        }
        return read_line_view(line, spare, limit);
    }

    // Text mode: how many stretches of kDataLineBytes bytes lie whole in the
    // buffer from here on, with `data` at the first. Those that are data
    // lines (is_data_line) are each the line that read_line() would give;
    // nothing is read, skip_data_lines() takes them.
    static constexpr std::size_t kDataLineBytes = 66;
    std::size_t data_lines_in_place(const unsigned char*& data) const
    {
        if (mode_ != Mode::text || pending_ >= 0)
            return 0;
        data = buf_.get() + pos_;
        return (end_ - pos_) / kDataLineBytes;
    }
    // True for 64 characters and CR LF, with no other line end or Ctrl-Z.
    static bool is_data_line(const unsigned char* p)
    {
        return p[64] == '\r' && p[65] == '\n' && !any_of3_in64(p, '\n', '\r', kCtrlZ);
    }
    void skip_data_lines(std::size_t k) { pos_ += k * kDataLineBytes; }
    // Byte mode: up to n bytes straight from the buffer, without a copy, as
    // if read(). Fewer come when the buffer holds fewer (it is refilled
    // only when empty); none only at the end of the data. The bytes stay
    // valid until the next call on this file.
    std::size_t read_in_place(const unsigned char*& data, std::size_t n);

    // True once get() would give -1.
    bool at_end() { return peek() < 0; }
    // Text mode, once the data have ended at a Ctrl-Z: true when anything
    // but line ends and more Ctrl-Z bytes follows it, text that no reader
    // of a DOS text sees. Reads the rest of the file as bytes for this.
    bool text_after_ctrl_z();
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

    // Byte positions in the underlying file (not translated); -1 when the
    // file cannot seek. seek() drops the buffer and any Ctrl-Z end.
    std::int64_t tell() const;
    bool seek(std::int64_t position);
    bool seek_end();
    // The size of a regular file as it is now, from the file's status, or
    // -1 for any other kind of file.
    std::int64_t regular_size() const;
    // Reads the same file again from its start, in `mode`.
    bool rewind_as(Mode mode);

private:
    // Moves the file's position and drops the buffer and any Ctrl-Z end.
    bool seek_to(std::int64_t offset, int whence);
    int get_slow();
    bool fill();
    bool line_end_after_limit(std::string& line);
    bool read_line_view(std::string_view& line, std::string& spare, std::size_t limit);

    support::UniqueFd fd_;
    Mode mode_ = Mode::binary;
    PageBuffer<unsigned char> buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    int pending_ = -1;     // one character of look-ahead
    bool ended_ = false;   // end of file, read error or Ctrl-Z seen
    bool ctrl_z_seen_ = false;      // the data ended at a Ctrl-Z
    std::size_t after_ctrl_z_ = 0;  // where the bytes after it began in the buffer
    std::size_t ctrl_z_end_ = 0;    // and where they ended
    int error_ = 0;
};

// truncate empties the file at once; replace writes over it from its start
// and cuts what is left of the old content when the file is closed, which
// gives the same file without emptying it first (some file systems write an
// emptied and refilled file out to disk at once, which costs dearly when
// one small file is replaced over and over); append writes after the end;
// create_new makes a file that must not exist yet (EEXIST when it does).
// Every one refuses a symbolic link at the name (ELOOP).
enum class Disposition { truncate, replace, append, create_new };

class OutFile {
public:
    OutFile() = default;
    OutFile(const std::string& path, Mode mode, Disposition disposition)
    {
        open(path, mode, disposition);
    }
    ~OutFile();
    OutFile(OutFile&& other) noexcept;
    OutFile& operator=(OutFile&& other) noexcept;
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Creates the file when it is missing; truncate empties it, replace
    // writes over it, append keeps what it holds and writes after it. A
    // directory and a symbolic link are refused.
    bool open(const std::string& path, Mode mode, Disposition disposition);
    bool is_open() const { return fd_.valid(); }
    // The open file's descriptor, for changing its status bits.
    int descriptor() const { return fd_.get(); }

    void put(char c)
    {
        if (mode_ == Mode::text && c == '\n') {
            put_raw('\r');
        }
        put_raw(c);
    }
    void write(const char* data, std::size_t n);
    void write(std::string_view text) { write(text.data(), text.size()); }

    // Room for n bytes (at most kBufferSize) at the end of the buffer, which
    // is flushed first when it has less. The caller puts up to n bytes
    // there as they are to stand in the file, line ends and all, and then
    // hands them over with commit(). Used by the codec to build its output
    // in place.
    char* reserve(std::size_t n)
    {
        if (kBufferSize - used_ < n)
            flush_full();
        return buf_.get() + used_;
    }
    void commit(std::size_t n) { used_ += n; }
    // The bytes that fit behind what the buffer holds before it is flushed.
    std::size_t room() const { return kBufferSize - used_; }
    // reserve() for n bytes behind `held` bytes that were put at the end of
    // the buffer but not handed over (held + n at most kBufferSize): they
    // stay in front of the room, moved to the start of a fresh buffer when
    // the buffer is flushed first. Gives where the held bytes stand.
    char* reserve_after(std::size_t held, std::size_t n)
    {
        if (kBufferSize - used_ < held + n)
            flush_keeping(held);
        return buf_.get() + used_;
    }
    // The line end that text written in this mode gets in the file.
    std::string_view line_end() const { return mode_ == Mode::text ? "\r\n" : "\n"; }

    // Hands the buffer to the system and waits until every byte written
    // so far has reached it. False once any write has failed.
    bool flush();
    // Flushes and closes; false when any write of this file failed.
    bool close();
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

    // The file's length when it was opened, and a way back to it: drops what
    // is buffered and cuts the file to `length` bytes. Cut back to its
    // length at the open, a text file appended to gets back the Ctrl-Z
    // bytes that ended it (ctrl_z_end.h).
    std::int64_t length_at_open() const { return length_at_open_; }
    bool truncate(std::int64_t length);

private:
    // A full buffer goes to the writer thread, started for the first one.
    void flush_full();
    // flush_full() for all but the `held` bytes behind what is used, which
    // then open the fresh buffer, still not handed over.
    void flush_keeping(std::size_t held);

    // Copies n bytes into the buffer as they stand.
    void put_bytes(const char* data, std::size_t n);

    void put_raw(char c)
    {
        if (used_ == kBufferSize)
            flush_full();
        buf_[used_++] = c;
    }

    // A text file appended to loses the Ctrl-Z bytes at its end before its
    // first new byte (ctrl_z_end.h), and gets them back when it is cut
    // back to its old length.
    void drop_ctrl_z_end();
    bool restore_ctrl_z_end();

    support::UniqueFd fd_;
    Mode mode_ = Mode::binary;
    PageBuffer<char> buf_;
    std::size_t used_ = 0;
    std::unique_ptr<BackgroundWriter> writer_;
    std::int64_t length_at_open_ = 0;
    std::int64_t ctrl_z_end_ = 0;   // Ctrl-Z bytes that end it, to be dropped
    bool ctrl_z_dropped_ = false;
    bool cut_at_close_ = false;   // replace: a regular file, longer than what is written
    int error_ = 0;
};

// A short description of an errno value for messages; ELOOP, which a
// refused symbolic link gives, is told as such.
std::string error_text(int error);

// True when both paths name the same existing file.
bool same_file(const std::string& a, const std::string& b);

} // namespace bag
