// Reading the program's own copy of the message file from the host.
#include "installer/messages/own_message_file.h"

#include <utility>

#include "installer/messages/message_service.h"
#include "support/data_files.h"

namespace installer {

// Serves the message file from one host path fixed at construction, so the names handed to its
// methods are ignored. Opening, reading and closing share a single stream, while the read of a
// file's start uses a stream of its own and leaves the shared one's position alone.
std::optional<OwnMessageFile> OwnMessageFile::find(const std::string& program_dir)
{
    auto found = support::find_data_file(MessageService::kDefaultFile, support::data_dirs(program_dir));
    if (!found)
        return std::nullopt;
    return std::optional<OwnMessageFile>(std::in_place, std::move(*found));
}

bool OwnMessageFile::exists(const std::string&) { return true; }

std::optional<std::string> OwnMessageFile::read_start(const std::string&, std::size_t max)
{
    std::ifstream in(path_, std::ios::binary);
    std::string bytes(max, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(max));
    if (in.bad())
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

bool OwnMessageFile::open(const std::string&)
{
    // Opening an ifstream that is already open fails, so the earlier file is let go first.
    close();
    in_.open(path_, std::ios::binary);
    return in_.is_open();
}

std::string OwnMessageFile::read(std::uint32_t offset, std::size_t count)
{
    if (!in_.is_open())
        return {};
    // A read that ran into the end leaves the stream failed, and without this the next seek and
    // read would fail too.
    in_.clear();
    in_.seekg(offset);
    std::string bytes(count, '\0');
    in_.read(bytes.data(), static_cast<std::streamsize>(count));
    // With 4 bytes left and 10 asked for, gcount is 4 and the result shrinks to match.
    bytes.resize(static_cast<std::size_t>(in_.gcount()));
    return bytes;
}

void OwnMessageFile::close()
{
    if (in_.is_open())
        in_.close();
    in_.clear();
}

} // namespace installer
