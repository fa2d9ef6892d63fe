// Writing test archives with libarchive.
#include "archive_fixture.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace disk_test {

void write_archive(const std::string& path, const std::vector<Member>& members)
{
    // Errors on opening throw, so a test stops at a path that cannot be written.
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + path);
    for (const auto& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_perm(e, 0644);
        switch (m.kind) {
        case Member::Kind::file:
            archive_entry_set_filetype(e, AE_IFREG);
            // The tar header carries the size, so it must be set before the header is written; the
            // data that follows is held to it.
            archive_entry_set_size(e, static_cast<la_int64_t>(m.content.size()));
            break;
        case Member::Kind::directory:
            archive_entry_set_filetype(e, AE_IFDIR);
            // Replaces the 0644 set above: a directory needs its execute bits to be entered.
            archive_entry_set_perm(e, 0755);
            break;
        case Member::Kind::symlink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, m.content.c_str());
            break;
        case Member::Kind::hardlink:
            // In tar a hard link is an entry with a link target and no data of its own; here the
            // target comes from `content`.
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, m.content.c_str());
            break;
        }
        archive_write_header(a, e);
        // For the two link kinds `content` already went into the header as the target.
        if (m.kind == Member::Kind::file)
            archive_write_data(a, m.content.data(), m.content.size());
        archive_entry_free(e);
    }
    // Closing flushes the gzip stream and the end of the archive, so callers can read the file at
    // once.
    archive_write_close(a);
    archive_write_free(a);
}

std::vector<std::string> split_bytes(const std::string& bytes, int count)
{
    std::vector<std::string> pieces;
    // Rounds up, so the last piece takes what is left: 10 bytes in 4 pieces give 3, 3, 3 and 1.
    // Short input can give fewer pieces than asked (4 bytes in 3 give 2 and 2). `count` is the
    // divisor and must be at least 1.
    std::size_t size = (bytes.size() + static_cast<std::size_t>(count) - 1) / static_cast<std::size_t>(count);
    for (std::size_t at = 0; at < bytes.size(); at += size)
        pieces.push_back(bytes.substr(at, size));
    return pieces;
}

} // namespace disk_test
