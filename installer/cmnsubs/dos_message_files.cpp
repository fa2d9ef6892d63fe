// Opening, reading and closing the message file and the message cache
// through DOS handles.
#include "installer/cmnsubs/dos_message_files.h"

#include <vector>

#include "installer/function/file_helpers.h"
#include "pc/dos.h"

namespace installer {

namespace {

// Serves the message reads through DOS calls, keeping at most one handle in handle_ between open
// and close. read seeks on that handle from the file's start, while exists and read_start leave it
// alone.
constexpr std::uint8_t kReadMode = pc::open_mode::read | pc::open_mode::compatibility;

} // namespace

DosMessageFiles::~DosMessageFiles() { close(); }

bool DosMessageFiles::exists(const std::string& name)
{
    pc::FindState state;
    return dos_.find_first(dos_name(name), pc::attr::hidden | pc::attr::system, state).ok();
}

std::optional<std::string> DosMessageFiles::read_start(const std::string& name, std::size_t max)
{
    auto opened = dos_.open(name, kReadMode);
    if (!opened.ok())
        return std::nullopt;
    auto bytes = read_some(opened.value, max);
    // read_some reports a failed read as nullopt instead of leaving early, so the handle is closed
    // on that path too.
    dos_.close(opened.value);
    return bytes;
}

bool DosMessageFiles::open(const std::string& name)
{
    // Without this a second open would overwrite handle_ and leak the old DOS handle.
    close();
    auto opened = dos_.open(name, kReadMode);
    if (opened.ok())
        handle_ = opened.value;
    return handle_.has_value();
}

std::string DosMessageFiles::read(std::uint32_t offset, std::size_t count)
{
    if (!handle_)
        return {};
    auto at = dos_.seek(*handle_, static_cast<std::int32_t>(offset), pc::Seek::start);
    if (!at.ok())
        return {};
    return read_some(*handle_, count).value_or(std::string {});
}

void DosMessageFiles::close()
{
    if (handle_)
        dos_.close(*handle_);
    handle_.reset();
}

std::optional<std::string> DosMessageFiles::read_some(std::uint16_t handle, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    auto got = dos_.read(handle, bytes);
    if (!got.ok())
        return std::nullopt;
    // DOS gives fewer bytes than asked near the end of the file: a read of 512 that gets 100
    // returns 100 characters.
    return std::string(bytes.begin(), bytes.begin() + got.value);
}

} // namespace installer
