// Writing DOS text and bytes through a large buffer that a thread of its
// own hands to the system once the file outgrows it, and cutting a file
// back to its length at the open.
#include "bag/runtime/dos_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "bag/runtime/ctrl_z_end.h"
#include "bag/runtime/file_open.h"
#include "bag/runtime/stop_signals.h"

namespace bag {

OutFile::~OutFile() { close(); }

OutFile::OutFile(OutFile&& other) noexcept { *this = std::move(other); }

OutFile& OutFile::operator=(OutFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::move(other.fd_);
        mode_ = other.mode_;
        buf_ = std::move(other.buf_);
        used_ = std::exchange(other.used_, 0);
        writer_ = std::move(other.writer_);
        length_at_open_ = other.length_at_open_;
        ctrl_z_end_ = std::exchange(other.ctrl_z_end_, 0);
        ctrl_z_dropped_ = std::exchange(other.ctrl_z_dropped_, false);
        cut_at_close_ = std::exchange(other.cut_at_close_, false);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

bool OutFile::open(const std::string& path, Mode mode, Disposition disposition)
{
    close();
    mode_ = mode;
    error_ = 0;
    used_ = 0;
    // A file is never written through a symbolic link at its name: in a
    // folder that others can write, such a link would let them point the
    // run at any file of the user's. Nor does the open of an existing name
    // wait for a reader of a pipe put there: it fails at once (ENXIO), and
    // writes wait as usual once it has opened.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW;
    const bool may_exist = disposition != Disposition::create_new;
    if (may_exist)
        flags |= O_NONBLOCK;
    if (disposition == Disposition::append)
        flags |= O_APPEND;
    else if (disposition == Disposition::truncate)
        flags |= O_TRUNC;
    else if (disposition == Disposition::create_new)
        flags |= O_EXCL;
    struct stat st {};
    fd_ = open_not_directory(path, flags, error_, st);
    if (!fd_.valid())
        return false;
    if (const int status = may_exist ? ::fcntl(fd_.get(), F_GETFL) : -1; status >= 0)
        ::fcntl(fd_.get(), F_SETFL, status & ~O_NONBLOCK);
    length_at_open_ = static_cast<std::int64_t>(st.st_size);
    ctrl_z_dropped_ = false;
    ctrl_z_end_ = disposition == Disposition::append && mode == Mode::text && S_ISREG(st.st_mode)
                      ? ctrl_z_at_end(path, st)
                      : 0;
    cut_at_close_ = disposition == Disposition::replace && S_ISREG(st.st_mode) && st.st_size > 0;
    if (!buf_)
        buf_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    return true;
}

inline void OutFile::put_bytes(const char* data, std::size_t n)
{
    while (n > 0) {
        if (used_ == kBufferSize)
            flush_full();
        const std::size_t room = std::min(kBufferSize - used_, n);
        std::memcpy(buf_.get() + used_, data, room);
        used_ += room;
        data += room;
        n -= room;
    }
}

void OutFile::write(const char* data, std::size_t n)
{
    if (mode_ == Mode::binary) {
        put_bytes(data, n);
        return;
    }
    while (n > 0) {
        const void* lf = std::memchr(data, '\n', n);
        const std::size_t plain = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : n;
        put_bytes(data, plain);
        data += plain;
        n -= plain;
        if (lf) {
            put('\n');
            ++data;
            --n;
        }
    }
}

void OutFile::flush_full()
{
    if (!fd_.valid() || error_ != 0) {
        // Nowhere to write, or a write has failed: the data are dropped and
        // the caller reports the error.
        used_ = 0;
        return;
    }
    drop_ctrl_z_end();
    if (!writer_) {
        // The writer thread never takes a termination signal, which must
        // reach the main thread to interrupt its reads.
        const StopSignalsBlocked blocked;
        writer_ = std::make_unique<BackgroundWriter>(fd_.get(), kBufferSize);
    }
    buf_ = writer_->hand_over(std::move(buf_), used_);
    used_ = 0;
}

void OutFile::flush_keeping(std::size_t held)
{
    // Once per buffer, so a copy on the heap costs nothing that counts.
    const std::string keep(buf_.get() + used_, held);
    flush_full();
    std::memcpy(buf_.get() + used_, keep.data(), held);
}

bool OutFile::flush()
{
    if (writer_) {
        const int error = writer_->wait();
        if (error_ == 0)
            error_ = error;
    }
    if (fd_.valid() && error_ == 0 && used_ > 0) {
        drop_ctrl_z_end();
        if (error_ == 0)
            error_ = write_all(fd_.get(), buf_.get(), used_);
    }
    // After a failure the rest is dropped: the caller reports the error.
    used_ = 0;
    return error_ == 0;
}

bool OutFile::close()
{
    if (!fd_.valid())
        return error_ == 0;
    flush();
    writer_.reset();
    if (cut_at_close_) {
        // What is left of the old content goes, also after a failed write.
        const off_t written = ::lseek(fd_.get(), 0, SEEK_CUR);
        if (written >= 0 && written < length_at_open_ && ::ftruncate(fd_.get(), written) != 0 && error_ == 0)
            error_ = errno;
        cut_at_close_ = false;
    }
    if (!fd_.close() && error_ == 0)
        error_ = errno;
    return error_ == 0;
}

bool OutFile::truncate(std::int64_t length)
{
    if (writer_)
        writer_->wait();
    used_ = 0;
    if (!fd_.valid())
        return false;
    if (ctrl_z_dropped_ && length == length_at_open_)
        return restore_ctrl_z_end();
    return ::ftruncate(fd_.get(), static_cast<off_t>(length)) == 0;
}

} // namespace bag
