// Reading DOS text and bytes through a large buffer: the line reader, the
// text read that puts CRs back for the encoder, and the reads that give
// bytes where they lie in the buffer.
#include "bag/runtime/dos_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "bag/runtime/file_open.h"
#include "bag/runtime/scan.h"
#include "bag/runtime/stop_signals.h"

namespace bag {

InFile::~InFile() { close(); }

InFile::InFile(InFile&& other) noexcept { *this = std::move(other); }

InFile& InFile::operator=(InFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::move(other.fd_);
        mode_ = other.mode_;
        buf_ = std::move(other.buf_);
        pos_ = std::exchange(other.pos_, 0);
        end_ = std::exchange(other.end_, 0);
        pending_ = std::exchange(other.pending_, -1);
        ended_ = std::exchange(other.ended_, false);
        ctrl_z_seen_ = std::exchange(other.ctrl_z_seen_, false);
        after_ctrl_z_ = other.after_ctrl_z_;
        ctrl_z_end_ = other.ctrl_z_end_;
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

bool InFile::open(const std::string& path, Mode mode)
{
    close();
    mode_ = mode;
    struct stat st {};
    fd_ = open_not_directory(path, O_RDONLY, error_, st);
    if (!fd_.valid())
        return false;
    if (!buf_)
        buf_ = make_page_buffer<unsigned char>(kReadSize);
    return true;
}

void InFile::close()
{
    fd_.reset();
    pos_ = end_ = 0;
    pending_ = -1;
    ended_ = false;
    ctrl_z_seen_ = false;
}

bool InFile::fill()
{
    if (ended_ || !fd_.valid())
        return false;
    pos_ = end_ = 0;
    for (;;) {
        // After a termination signal nothing more is read: the run ends
        // within one buffer, also in the middle of a large file or while
        // it waits on a pipe that stays silent.
        if (stop_requested()) {
            error_ = EINTR;
            ended_ = true;
            return false;
        }
        ssize_t got = ::read(fd_.get(), buf_.get(), kReadSize);
        if (got > 0) {
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error_ = errno;
        ended_ = true;
        return false;
    }
}

int InFile::get_slow()
{
    if (pos_ == end_ && !fill())
        return -1;
    unsigned char c = buf_[pos_++];
    if (mode_ == Mode::binary)
        return c;
    if (c == kCtrlZ) {
        // Ctrl-Z ends a DOS text: nothing behind it is ever read.
        ended_ = true;
        ctrl_z_seen_ = true;
        after_ctrl_z_ = pos_;
        ctrl_z_end_ = end_;
        pos_ = end_;
        return -1;
    }
    if (c == '\r') {
        if (pos_ == end_ && !fill())
            return '\r';
        if (buf_[pos_] == '\n') {
            ++pos_;
            return '\n';
        }
    }
    return c;
}

std::size_t InFile::read(char* dst, std::size_t n)
{
    std::size_t done = 0;
    if (n == 0)
        return 0;
    if (pending_ >= 0) {
        dst[done++] = static_cast<char>(pending_);
        pending_ = -1;
    }
    while (done < n) {
        if (pos_ == end_ && !fill())
            break;
        std::size_t avail = std::min(end_ - pos_, n - done);
        const unsigned char* src = buf_.get() + pos_;
        // In text mode only CR and Ctrl-Z need the careful path; the bytes
        // before the first of them are copied as they stand.
        const std::size_t plain =
            mode_ == Mode::binary ? avail : find_first_of2(src, avail, '\r', kCtrlZ);
        std::memcpy(dst + done, src, plain);
        pos_ += plain;
        done += plain;
        if (plain < avail) {
            int c = get_slow();
            if (c < 0)
                break;
            dst[done++] = static_cast<char>(c);
        }
    }
    return done;
}

std::size_t InFile::read_with_crs(unsigned char* out, std::size_t n, std::size_t& written)
{
    std::size_t chars = 0;
    std::size_t w = 0;
    auto put = [&](int c) {
        if (c == '\n')
            out[w++] = '\r';
        out[w++] = static_cast<unsigned char>(c);
        ++chars;
    };
    if (n > 0 && pending_ >= 0) {
        put(pending_);
        pending_ = -1;
    }
    while (chars < n) {
        if (pos_ == end_ && !fill())
            break;
        // The bytes up to the next LF, CR or Ctrl-Z are copied as they are.
        const unsigned char* src = buf_.get() + pos_;
        const std::size_t avail = std::min(end_ - pos_, n - chars);
        const std::size_t plain = copy_until_of3(src, avail, end_ - pos_, out + w, '\n', '\r', kCtrlZ);
        w += plain;
        chars += plain;
        pos_ += plain;
        if (plain == avail)
            continue;
        // A line end, LF or CR LF within the buffer, is read here; a Ctrl-Z,
        // a lone CR and a CR at the buffer's end take the careful path.
        int c;
        if (src[plain] == '\n') {
            ++pos_;
            c = '\n';
        } else if (src[plain] == '\r' && pos_ + 1 < end_ && src[plain + 1] == '\n') {
            pos_ += 2;
            c = '\n';
        } else {
            c = get_slow();
            if (c < 0)
                break;
        }
        put(c);
    }
    written = w;
    return chars;
}

std::size_t InFile::read_text_in_place(unsigned char*& data, std::size_t n, std::size_t& written)
{
#if defined(__SSE2__)
    // Sixteen bytes a step, the step's LFs and Ctrl-Zs as bit masks. A
    // character begins at every byte but the LF of a CR LF pair; the block
    // ends with its n-th character, a CR LF pair taking its LF along. A lone
    // LF (which gets a CR) or a Ctrl-Z (which ends the text) in the block
    // sends the caller the careful way. The block's bytes lie within 2n + 1
    // bytes, so the steps stay inside the buffer.
    constexpr std::size_t kStep = 16;
    if (mode_ != Mode::text || pending_ >= 0 || n == 0 || n > 96 || end_ - pos_ < 2 * 96 + kStep)
        return 0;
    unsigned char* const p = buf_.get() + pos_;
    const __m128i lf_v = _mm_set1_epi8('\n');
    const __m128i z_v = _mm_set1_epi8(static_cast<char>(kCtrlZ));
    std::size_t chars = 0;
    for (std::size_t i = 0;; i += kStep) {
        __m128i v;
        std::memcpy(&v, p + i, sizeof v);
        const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf_v)));
        const auto z = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, z_v)));
        // The lanes where the n-th character would begin if no pair's LF
        // came before it in this step; each such LF moves it on by one.
        std::size_t last = n - chars - 1;
        std::size_t pairs = 0;
        for (unsigned rest = lf; rest != 0; rest &= rest - 1) {
            const auto j = static_cast<std::size_t>(std::countr_zero(rest));
            if (i + j == 0 || p[i + j - 1] != '\r') {
                if (j <= last)
                    return 0;   // a lone LF in the block
                continue;
            }
            ++pairs;
            if (j <= last)
                ++last;
        }
        if (last >= kStep) {
            // The block goes on past this step.
            if (z != 0)
                return 0;
            chars += kStep - pairs;
            continue;
        }
        std::size_t end = i + last + 1;
        if (p[end - 1] == '\r' && p[end] == '\n')
            ++end;
        if ((z & ((2u << last) - 1)) != 0)
            return 0;   // a Ctrl-Z in the block
        data = p;
        written = end;
        pos_ += end;
        return n;
    }
#else
    (void)data;
    (void)n;
    (void)written;
    return 0;
#endif
}

std::size_t InFile::read_in_place(const unsigned char*& data, std::size_t n)
{
    if (n == 0)
        return 0;
    if (pending_ >= 0) {
        // A character looked at with peek() is no longer in the buffer.
        buf_[--pos_] = static_cast<unsigned char>(pending_);
        pending_ = -1;
    }
    if (pos_ == end_ && !fill())
        return 0;
    const std::size_t got = std::min(end_ - pos_, n);
    data = buf_.get() + pos_;
    pos_ += got;
    return got;
}

// A line cut at `limit` characters keeps a line end that follows at once.
bool InFile::line_end_after_limit(std::string& line)
{
    if (peek() == '\n') {
        pending_ = -1;
        line.push_back('\n');
    }
    return true;
}

bool InFile::read_line(std::string& line, std::size_t limit)
{
    line.clear();
    if (limit == 0)
        limit = std::string::npos;   // no limit: a line runs to its end
    const unsigned char cr = mode_ == Mode::text ? '\r' : '\n';
    const unsigned char ctrl_z = mode_ == Mode::text ? kCtrlZ : '\n';
    for (;;) {
        int c;
        if (pending_ >= 0 || (pos_ == end_ && !fill())) {
            c = get();
        } else {
            // Copy the characters up to the first one that ends or changes
            // the line, at most up to the limit.
            const unsigned char* src = buf_.get() + pos_;
            const std::size_t room = std::min(end_ - pos_, limit - line.size());
            const std::size_t plain = find_first_of3(src, room, '\n', cr, ctrl_z);
            line.append(reinterpret_cast<const char*>(src), plain);
            pos_ += plain;
            if (line.size() == limit)
                return line_end_after_limit(line);
            if (plain == room)
                continue;
            c = get();
        }
        if (c < 0)
            return !line.empty();
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            return true;
        if (line.size() == limit)
            return line_end_after_limit(line);
    }
}

bool InFile::read_line_view(std::string_view& line, std::string& spare, std::size_t limit)
{
    if (pending_ < 0 && pos_ < end_ && limit > 0) {
        // The common line lies whole in the buffer, ends with LF or CR LF
        // and holds no CR or Ctrl-Z of its own: it is given where it lies.
        unsigned char* src = buf_.get() + pos_;
        const std::size_t room = std::min(end_ - pos_, limit);
        const unsigned char cr = mode_ == Mode::text ? '\r' : '\n';
        const unsigned char ctrl_z = mode_ == Mode::text ? kCtrlZ : '\n';
        const std::size_t k = find_first_of3(src, room, '\n', cr, ctrl_z);
        if (k < room && src[k] == '\n') {
            line = std::string_view(reinterpret_cast<const char*>(src), k + 1);
            pos_ += k + 1;
            return true;
        }
        if (k < room && src[k] == '\r' && pos_ + k + 1 < end_ && src[k + 1] == '\n') {
            // The CR LF pair is read as one LF: the LF takes the CR's place.
            src[k] = '\n';
            line = std::string_view(reinterpret_cast<const char*>(src), k + 1);
            pos_ += k + 2;
            return true;
        }
    }
    const bool got = read_line(spare, limit);
    line = spare;
    return got;
}

bool InFile::text_after_ctrl_z()
{
    if (!ctrl_z_seen_ || !fd_.valid())
        return false;
    const auto hidden = [](const unsigned char* p, std::size_t n) {
        return std::any_of(p, p + n, [](unsigned char c) { return c != '\r' && c != '\n' && c != kCtrlZ; });
    };
    if (hidden(buf_.get() + after_ctrl_z_, ctrl_z_end_ - after_ctrl_z_))
        return true;
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buf_.get(), kReadSize);
        if (got < 0 && errno == EINTR && !stop_requested())
            continue;
        if (got <= 0)
            return false;
        if (hidden(buf_.get(), static_cast<std::size_t>(got)))
            return true;
    }
}

std::int64_t InFile::tell() const
{
    if (!fd_.valid())
        return -1;
    off_t at = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (at < 0)
        return -1;
    std::int64_t buffered = static_cast<std::int64_t>(end_ - pos_);
    // A look-ahead character stands for one byte, or two for a CR LF pair;
    // only callers that have not peeked ask for the position.
    return static_cast<std::int64_t>(at) - buffered;
}

bool InFile::seek_to(std::int64_t offset, int whence)
{
    if (!fd_.valid() || ::lseek(fd_.get(), static_cast<off_t>(offset), whence) < 0)
        return false;
    pos_ = end_ = 0;
    pending_ = -1;
    ended_ = false;
    ctrl_z_seen_ = false;
    return true;
}

bool InFile::seek(std::int64_t position) { return seek_to(position, SEEK_SET); }

bool InFile::seek_end() { return seek_to(0, SEEK_END); }

std::int64_t InFile::regular_size() const
{
    struct stat st {};
    if (!fd_.valid() || ::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool InFile::rewind_as(Mode mode)
{
    mode_ = mode;
    return seek(0);
}

} // namespace bag
