// Opening, reading and closing the message file and the message cache
// through DOS handles.
#include "installer/messages/dos_message_files.h"

#include <cctype>
#include <utility>
#include <vector>

#include "installer/helpers/file_helpers.h"
#include "pc/dos/dos.h"

namespace installer {

namespace {

// Holds at most one file open for reading, either as a DOS handle or through the fallback, because
// opening closes the earlier file first and tries the fallback only after DOS has failed. Later
// reads go to whichever of the two is held. Reading a file's start works apart from this: it asks
// DOS alone, on a handle of its own.
constexpr std::uint8_t kReadMode = pc::open_mode::kRead | pc::open_mode::kCompatibility;

} // namespace

DosMessageFiles::~DosMessageFiles() { close(); }

void DosMessageFiles::set_fallback(std::string name, MessageFileAccess* fallback)
{
    // Must come before the pointer changes, since close() reaches an open fallback file through
    // the old fallback_.
    close();
    fallback_name_ = std::move(name);
    fallback_ = fallback;
}

bool DosMessageFiles::falls_back(const std::string& name) const
{
    const auto upper = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    // The null test lets callers use fallback_ without checking it whenever this returns true.
    return fallback_ != nullptr && upper(name) == upper(fallback_name_);
}

bool DosMessageFiles::exists(const std::string& name)
{
    pc::FindState state;
    if (dos_.find_first(dos_name(name), pc::attr::kHidden | pc::attr::kSystem, state).ok())
        return true;
    return falls_back(name) && fallback_->exists(name);
}

std::optional<std::string> DosMessageFiles::read_start(const std::string& name, std::size_t max)
{
    auto opened = dos_.open(name, kReadMode);
    if (!opened.ok())
        return std::nullopt;
    auto bytes = read_some(opened.value, max);
    // Reached after a failed read too, so the handle is not leaked.
    dos_.close(opened.value);
    return bytes;
}

bool DosMessageFiles::open(const std::string& name)
{
    close();
    auto opened = dos_.open(name, kReadMode);
    // Any DOS open error leads to the fallback, not just a missing file.
    if (opened.ok())
        handle_ = opened.value;
    else if (falls_back(name))
        fallback_open_ = fallback_->open(name);
    return handle_.has_value() || fallback_open_;
}

std::string DosMessageFiles::read(std::uint32_t offset, std::size_t count)
{
    if (fallback_open_)
        return fallback_->read(offset, count);
    if (!handle_)
        return {};
    // Seeking each time makes a read independent of where the last one ended.
    auto at = dos_.seek(*handle_, static_cast<std::int32_t>(offset), pc::Seek::start);
    if (!at.ok())
        return {};
    return read_some(*handle_, count).value_or(std::string {});
}

void DosMessageFiles::close()
{
    if (handle_)
        dos_.close(*handle_);
    // Clearing the state makes a repeated close() do nothing, which open() and the destructor rely
    // on.
    handle_.reset();
    if (fallback_open_)
        fallback_->close();
    fallback_open_ = false;
}

std::optional<std::string> DosMessageFiles::read_some(std::uint16_t handle, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    auto got = dos_.read(handle, bytes);
    if (!got.ok())
        return std::nullopt;
    // Keeps only the bytes delivered: asking for 512 with 100 left gives 100 characters.
    return std::string(bytes.begin(), bytes.begin() + got.value);
}

} // namespace installer
