// Fuzz target: any bytes as an archive of the disk set, unpacked by the
// unpack program's reader into C:\MAIL, which holds files and a directory
// of an earlier installation. An archive that is refused leaves the target
// exactly as it was; one that is taken writes only below the target, every
// file of it whole, and leaves no staging directory behind. The archive
// itself is never changed. A member larger than the file size bound meets
// a failed write, as on a full disk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <archive.h>
#include <archive_entry.h>

#include "disks/programs/archive_unpack.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;
using fuzz_support::check;

namespace {

const fuzz_support::Tree kEarlier = {
    {"README.TXT", "an earlier installation's read-me\r\n"},
    {"WORK/", ""},
    {"WORK/NOTES.TXT", "the user's notes\r\n"},
};

// The size of each file member by its name below the target, as a second
// reader of the archive finds them (the last member of a name wins): the
// bytes of its data as they are placed, or the size its header gives when
// that is more. Nothing when this reader finds the archive damaged.
std::optional<std::map<fs::path, std::int64_t>> file_members(const fs::path& archive)
{
    std::map<fs::path, std::int64_t> sizes;
    struct archive* a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_zip(a);
    bool whole = archive_read_open_filename(a, archive.c_str(), 65536) == ARCHIVE_OK;
    struct archive_entry* entry = nullptr;
    int rc = ARCHIVE_OK;
    while (whole && ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN)) {
        // "SUB/" and "SUB" name the same place.
        fs::path name = fs::path(archive_entry_pathname(entry)).lexically_normal();
        if (name.filename().empty())
            name = name.parent_path();
        std::int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        const void* block = nullptr;
        std::size_t length = 0;
        la_int64_t offset = 0;
        while ((rc = archive_read_data_block(a, &block, &length, &offset)) == ARCHIVE_OK)
            size = std::max<std::int64_t>(size, offset + static_cast<std::int64_t>(length));
        whole = rc == ARCHIVE_EOF;
        if (archive_entry_filetype(entry) == AE_IFREG)
            sizes[name] = size;
        else
            sizes.erase(name);
    }
    whole = whole && rc == ARCHIVE_EOF;
    archive_read_free(a);
    if (!whole)
        return std::nullopt;
    return sizes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::Scratch& scratch = fuzz_support::scratch();
    scratch.clear();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path archive = scratch.path() / "disk" / "MAIL.K7A";
    const fs::path target = scratch.path() / "c" / "MAIL";
    fs::create_directories(archive.parent_path());
    fuzz_support::write_file(archive, bytes);
    fuzz_support::put_tree(target, kEarlier);

    std::optional<std::string> failed;
    try {
        failed = disks::unpack_archive(archive, target);
    } catch (const std::exception& e) {
        // The program reports what the library throws and ends with 1.
        failed = e.what();
    }

    check(scratch.names() == std::set<std::string>{"c", "disk"}, "a file was written beside the target");
    check(fuzz_support::read_file(archive) == bytes, "the archive was changed");
    check(fuzz_support::snapshot(scratch.path() / "c").size() == fuzz_support::snapshot(target).size() + 1,
          "a file was written beside the target directory");
    const fuzz_support::Tree after = fuzz_support::snapshot(target);
    if (failed) {
        check(after == kEarlier, "a refused archive changed the target");
    } else {
        for (const auto& [name, content] : after)
            check(name.find(".k7unpack-") == std::string::npos, "a staging directory was left behind");
        for (const auto& [name, member_size] : file_members(archive).value_or(std::map<fs::path, std::int64_t>{})) {
            const auto written = after.find(name.generic_string());
            check(written != after.end() && static_cast<std::int64_t>(written->second.size()) == member_size,
                  "an archive was taken with a member missing or cut short");
        }
    }
    return 0;
}
