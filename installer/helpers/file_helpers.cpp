// CountFiles, FileSize and ReadSmallFile over a DOS.
#include "installer/helpers/file_helpers.h"

#include <optional>
#include <span>
#include <vector>

#include "pc/dos/dos.h"

namespace installer {

namespace {

// Closes a DOS handle when it goes out of scope.
class Handle {
public:
    Handle(pc::Dos& dos, std::string_view name) : dos_(dos)
    {
        auto opened = dos.open(name, pc::open_mode::kRead | pc::open_mode::kCompatibility);
        if (opened.ok())
            handle_ = opened.value;
    }
    ~Handle()
    {
        if (handle_)
            dos_.close(*handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool ok() const { return handle_.has_value(); }
    std::uint16_t get() const { return *handle_; }

private:
    pc::Dos& dos_;
    std::optional<std::uint16_t> handle_;
};

} // namespace

std::string_view dos_name(std::string_view name) { return name.substr(0, name.find('\0')); }

int CountFiles(pc::Dos& dos, std::string_view pattern)
{
    pc::FindState state;
    int count = 0;
    for (auto found = dos.find_first(dos_name(pattern), pc::attr::kHidden | pc::attr::kSystem, state); found.ok();
         found = dos.find_next(state))
        ++count;
    return count;
}

std::uint32_t FileSize(pc::Dos& dos, std::string_view name)
{
    Handle file(dos, dos_name(name));
    if (!file.ok())
        return 0;
    auto end = dos.seek(file.get(), 0, pc::Seek::end);
    return end.ok() ? end.value : 0;
}

std::string ReadSmallFile(pc::Dos& dos, std::string_view name)
{
    name = dos_name(name);
    if (CountFiles(dos, name) == 0)
        return {};
    const std::uint32_t size = FileSize(dos, name);
    if (size == 0)
        return {};
    Handle file(dos, name);
    if (!file.ok())
        return {};
    // One DOS read moves at most 65535 bytes; a larger file is read in as
    // many as it takes, so it is never cut short.
    std::vector<std::uint8_t> bytes(size);
    std::size_t got = 0;
    while (got < bytes.size()) {
        auto read = dos.read(file.get(), std::span(bytes).subspan(got));
        if (!read.ok())
            return {};
        if (read.value == 0)
            break;
        got += read.value;
    }
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got));
}

} // namespace installer
