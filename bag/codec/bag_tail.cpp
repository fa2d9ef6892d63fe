// Reading a mailbag file's last bytes for its last marker line.
#include "bag/codec/bag_tail.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bag/codec/groups.h"
#include "bag/runtime/ctrl_z_end.h"
#include "bag/runtime/envelope.h"
#include "support/unique_fd.h"

namespace bag {

namespace {

// The line without a CR LF or LF end.
std::string_view without_end(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// True when the text ends as a writer stopped inside a section's data
// leaves it: in the middle of a line, or after a whole data line of 64
// characters (the last data line of a section is shorter, or holds its
// tail character).
bool ends_in_data(std::string_view text)
{
    if (text.empty())
        return false;
    if (text.back() != '\n')
        return true;
    const std::string_view before = text.substr(0, text.size() - 1);
    const std::size_t lf = before.rfind('\n');
    const std::string_view line = without_end(text.substr(lf == std::string_view::npos ? 0 : lf + 1));
    return line.size() == kLineChars && !is_tail(static_cast<unsigned char>(line.back()));
}

} // namespace

BagTail read_bag_tail(const std::string& path)
{
    const support::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return {};
    // Ctrl-Z bytes that end the file are dropped before a bag is appended
    // (bag/runtime/ctrl_z_end.h): the end is what comes before them.
    const std::size_t size =
        static_cast<std::size_t>(st.st_size - ctrl_z_at_end(fd.get(), static_cast<std::int64_t>(st.st_size)));
    if (size == 0)
        return {};
    const std::size_t want = size < kBagTailSize ? size : kBagTailSize;
    std::vector<char> tail(want);
    const ssize_t got = ::pread(fd.get(), tail.data(), want, static_cast<off_t>(size - want));
    if (got != static_cast<ssize_t>(want))
        return {};

    BagTail result;
    result.ends_inside_line = tail.back() != '\n';
    std::string_view text(tail.data(), tail.size());
    // A tail that starts inside the file may start inside a line.
    if (want < size) {
        const std::size_t lf = text.find('\n');
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
    const bool in_data = ends_in_data(text);
    // The lines from the last one backwards, up to the first marker met.
    while (!text.empty()) {
        std::size_t end = text.size();
        if (text.back() == '\n')
            --end;
        const std::size_t lf = text.rfind('\n', end == 0 ? 0 : end - 1);
        const std::size_t start = lf == std::string_view::npos || end == 0 ? 0 : lf + 1;
        const std::string_view line = without_end(text.substr(start));
        if (line == kEndOfBag || line == kStartOfBag) {
            result.last_bag_cut = line == kStartOfBag;
            return result;
        }
        text.remove_suffix(text.size() - start);
    }
    result.last_bag_cut = want < size && in_data;
    return result;
}

} // namespace bag
