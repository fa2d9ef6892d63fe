// File identities from the host's file status.
#include "bag/runtime/file_id.h"

#include <sys/stat.h>

namespace bag {

std::optional<FileId> file_id(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return file_id(st);
}

FileId file_id(const struct ::stat& status)
{
    return FileId {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace bag
