// DOS: searches, renames and attributes, directories, drives, free space,
// the boot sector and memory blocks.
#include "pc/dos/dos.h"

#include "pc/dos/dos_names.h"
#include "pc/dos/host_beneath.h"
#include "pc/machine/machine.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/statvfs.h>

namespace pc {

namespace {

// Adds up cluster space, not file lengths: a 513-byte file counts as 1024 and an empty one as 0.
// free_space uses it for diskettes with no fixed free space.
std::uint64_t bytes_used(const fs::path& dir)
{
    // What the folder's files take on a diskette: whole 512-byte clusters,
    // and one cluster for every subdirectory.
    std::uint64_t used = 0;
    std::error_code ec;
    // The error_code overloads keep host errors from throwing. An unreadable folder ends the walk,
    // and the sum reached so far is returned.
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e;
        if (it->is_directory(e)) {
            used += 512;
        } else if (it->is_regular_file(e)) {
            std::uint64_t size = it->file_size(e);
            // Rounds up to whole clusters. If file_size fails it yields the largest 64-bit value,
            // which wraps to 510 here and rounds down to 0.
            used += (size + 511) / 512 * 512;
        }
    }
    return used;
}

// Expresses byte counts in the units of function 36h: 512-byte sectors,
// the fewest sectors per cluster (up to 64) that let the cluster counts fit
// in 16 bits. DOS cannot report more than that, so larger disks are cut.
DiskSpace space_of(std::uint64_t total, std::uint64_t free)
{
    DiskSpace out;
    // Keeps free from exceeding total, which a configured free space could otherwise do.
    total = std::max(total, free);
    std::uint16_t spc = 1;
    // Doubles the cluster until the count fits. For 100,000,000 bytes, 512 gives 195312 and 1024
    // gives 97656, both too many; 2048 gives 48828, so the loop stops at 4 sectors.
    while (spc < 64 && total / (512ull * spc) > 65524)
        spc = static_cast<std::uint16_t>(spc * 2);
    std::uint64_t cluster = 512ull * spc;
    out.sectors_per_cluster = spc;
    out.bytes_per_sector = 512;
    // At 64 sectors the loop stops even if the count is still too high, so the cap has to be
    // applied again before narrowing to 16 bits.
    out.total_clusters = static_cast<std::uint16_t>(std::min<std::uint64_t>(total / cluster, 65524));
    out.free_clusters =
        static_cast<std::uint16_t>(std::min<std::uint64_t>(free / cluster, out.total_clusters));
    return out;
}

} // namespace

// Collects every match into the state at once and hands out the first through find_next. Later
// calls walk that list, so files made or deleted in between do not upset the search.
Result<FindData> Dos::find_first(std::string_view spec, std::uint8_t attributes, FindState& state)
{
    begin_call();
    state = FindState{};
    auto loc = locate(spec, true, false);
    // A search whose path cannot be resolved reports a missing path; "file not found" would be
    // misleading for a pattern.
    if (!loc.ok())
        return fail_with<FindData>(loc.error == Error::file_not_found ? Error::path_not_found : loc.error);
    const Location& l = loc.value;
    // A search for the volume label alone finds nothing, and neither does a path that ends without
    // a name.
    if (attributes == attr::kVolume || l.name.empty())
        return fail_with<FindData>(Error::no_more_files);
    // Only these three bits restrict the result. Read-only and archive files are listed whatever
    // the caller asked for.
    std::uint8_t allowed = attributes & (attr::kHidden | attr::kSystem | attr::kDirectory);
    // The root has no dot entries; its component list is empty. Elsewhere they go in before the
    // host entries, if directories are wanted and the pattern fits.
    if (!l.dirs.empty() && (allowed & attr::kDirectory)) {
        for (const char* dot : {".", ".."}) {
            if (matches_83(l.name, dot)) {
                FindData d;
                d.attributes = attr::kDirectory;
                d.stamp = file_time_of(l.host_dir);
                d.name = dot;
                state.matches.push_back(d);
            }
        }
    }
    for (const auto& entry : list_dos_view(l.host_dir, l.drive->host_root())) {
        if (!matches_83(l.name, entry.dos_name))
            continue;
        std::uint8_t a = attributes_of(entry);
        // An entry is dropped if it carries a restricted bit the caller did not allow. With
        // attributes 0, hidden files, system files and directories all disappear.
        if ((a & (attr::kHidden | attr::kSystem | attr::kDirectory)) & ~allowed)
            continue;
        FindData d;
        d.attributes = a;
        d.name = entry.dos_name;
        struct stat st{};
        // An entry that vanishes before this stat is still listed, but without a stamp or size
        // from the host.
        if (::stat(entry.host.c_str(), &st) == 0) {
            d.stamp = file_time_of(entry.host);
            // The size field has 32 bits, so larger files show as 0xFFFFFFFF; directories show 0.
            d.size = entry.directory ? 0 : static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
        }
        state.matches.push_back(std::move(d));
    }
    return find_next(state);
}

// Moves the cursor through the list built by find_first. At the end the cursor stays put, so
// further calls give the same error.
Result<FindData> Dos::find_next(FindState& state)
{
    begin_call();
    if (state.next >= state.matches.size())
        return fail_with<FindData>(Error::no_more_files);
    return {state.matches[state.next++]};
}

// Also moves an entry between directories, since old and new place are resolved separately, but
// only within one drive.
Error Dos::rename(std::string_view from, std::string_view to)
{
    begin_call();
    auto a = locate(from, false, true);
    if (!a.ok())
        return fail(a.error);
    auto b = locate(to, false, true);
    if (!b.ok())
        return fail(b.error);
    if (a.value.drive != b.value.drive)
        return fail(Error::not_same_device);
    // An empty name means the path stopped at a directory, for example after a trailing backslash;
    // that is reported as a path error.
    if (!a.value.entry)
        return fail(a.value.name.empty() ? Error::path_not_found : Error::file_not_found);
    // The target has to be new: an existing entry, even the source itself, and a device name are
    // refused.
    if (b.value.name.empty() || b.value.entry || !b.value.device.empty())
        return fail(Error::access_denied);
    if (Error e = check_writable(*a.value.drive); e != Error::none)
        return fail(e);
    // Both names beneath the drive's folder; the new one must still be
    // free when the rename happens.
    const fs::path& root = a.value.drive->host_root();
    // Each place is an open directory plus a final name, so the rename works relative to those
    // directories and not by full paths.
    auto old_place = place_beneath(root, a.value.entry->host, false);
    auto new_place = place_beneath(root, b.value.host_path(), false);
    if (!old_place || !new_place ||
        !rename_no_replace(old_place->dir.get(), old_place->name, new_place->dir.get(), new_place->name))
        return fail(Error::access_denied);
    return Error::none;
}

Result<std::uint8_t> Dos::attributes(std::string_view path)
{
    begin_call();
    auto loc = locate(path, false, false);
    if (!loc.ok())
        return fail_with<std::uint8_t>(loc.error);
    if (!loc.value.entry)
        return fail_with<std::uint8_t>(loc.value.name.empty() ? Error::path_not_found : Error::file_not_found);
    return {attributes_of(*loc.value.entry)};
}

// Splits the attributes over two stores: read-only becomes the host file's write permission, while
// hidden, system and archive go to a table keyed by device and inode. attributes_of joins them
// again.
Error Dos::set_attributes(std::string_view path, std::uint8_t attributes)
{
    begin_call();
    auto loc = locate(path, false, true);
    if (!loc.ok())
        return fail(loc.error);
    if (!loc.value.entry)
        return fail(loc.value.name.empty() ? Error::path_not_found : Error::file_not_found);
    // The volume and directory bits describe what an entry is and cannot be changed here.
    if (attributes & (attr::kVolume | attr::kDirectory))
        return fail(Error::access_denied);
    if (Error e = check_writable(*loc.value.drive); e != Error::none)
        return fail(e);
    const fs::path& host = loc.value.entry->host;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0)
        return fail(Error::file_not_found);
    mode_t mode = st.st_mode & 07777;
    // Setting read-only removes all write bits, clearing it restores only the owner's: 0664
    // becomes 0444 and then 0644.
    mode = (attributes & attr::kReadOnly) ? mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)
                                          : mode | S_IWUSR;
    auto place = place_beneath(loc.value.drive->host_root(), host, true);
    // fchmod needs only a read-only descriptor. O_NOFOLLOW refuses a link as the last component,
    // and O_NONBLOCK keeps the open from hanging on a named pipe.
    support::UniqueFd fd(place ? ::openat(place->dir.get(), place->name.c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                               : -1);
    if (!fd.valid() || ::fchmod(fd.get(), mode) != 0)
        return fail(Error::access_denied);
    // Written only after the mode change worked, so a refused call leaves both stores alone. A
    // stored 0 matters: a file without a table entry counts as having the archive bit.
    extra_attributes_[{st.st_dev, st.st_ino}] =
        static_cast<std::uint8_t>(attributes & (attr::kHidden | attr::kSystem | attr::kArchive));
    return Error::none;
}

Error Dos::make_dir(std::string_view path)
{
    begin_call();
    auto loc = locate(path, false, true);
    if (!loc.ok())
        return fail(loc.error);
    const Location& l = loc.value;
    // The bare root is a path error. An existing entry of either kind, a device name or a trailing
    // backslash is access denied.
    if (l.name.empty() || l.entry || !l.device.empty())
        return fail(l.name.empty() && l.dirs.empty() ? Error::path_not_found : Error::access_denied);
    if (Error e = check_writable(*l.drive); e != Error::none)
        return fail(e);
    auto place = place_beneath(l.drive->host_root(), l.host_path(), false);
    if (!place || ::mkdirat(place->dir.get(), place->name.c_str(), 0777) != 0)
        return fail(Error::access_denied);
    return Error::none;
}

namespace {

// "C:\DIR\" names the same directory as "C:\DIR": move the last directory
// component into the name.
Location as_named_dir(Location l)
{
    // With dirs {A, B} and no name, the result is dirs {A} and name B, looked up afresh in the
    // parent folder. The root has no component to move, so its name stays empty and callers must
    // test for that.
    if (l.name.empty() && !l.dirs.empty()) {
        l.name = l.dirs.back();
        l.dirs.pop_back();
        l.host_dir = l.host_dir.parent_path();
        l.entry = lookup_dos_name(l.host_dir, l.drive->host_root(), l.name);
    }
    return l;
}

} // namespace

Error Dos::remove_dir(std::string_view path)
{
    begin_call();
    auto loc = locate(path, false, true);
    if (!loc.ok())
        return fail(loc.error);
    Location l = as_named_dir(loc.value);
    // Still empty after as_named_dir, so the path is the root, which cannot be removed.
    if (l.name.empty())
        return fail(Error::path_not_found);
    if (!l.entry || !l.entry->directory)
        return fail(Error::path_not_found);
    std::vector<std::string> full = l.dirs;
    full.push_back(l.name);
    const auto& cwd = l.drive->cwd;
    // Refuses the drive's current directory and each of its parents. With cwd {A, B}, removing A
    // compares one component, finds it equal and fails; removing A\C does not match.
    if (cwd.size() >= full.size() && std::equal(full.begin(), full.end(), cwd.begin()))
        return fail(Error::current_directory);
    std::error_code ec;
    // A folder that cannot be read counts as not empty.
    if (!fs::is_empty(l.entry->host, ec) || ec)
        return fail(Error::access_denied);
    if (Error e = check_writable(*l.drive); e != Error::none)
        return fail(e);
    auto place = place_beneath(l.drive->host_root(), l.entry->host, false);
    if (!place || ::unlinkat(place->dir.get(), place->name.c_str(), AT_REMOVEDIR) != 0)
        return fail(Error::access_denied);
    return Error::none;
}

// Changes the directory remembered for the drive named in the path, without selecting that drive.
// The cwd is replaced only after every check has passed.
Error Dos::change_dir(std::string_view path)
{
    begin_call();
    auto loc = locate(path, false, false);
    if (!loc.ok())
        return fail(loc.error);
    Location l = as_named_dir(loc.value);
    std::vector<std::string> dirs = l.dirs;
    // An empty name here means the root, which leaves the component list empty.
    if (!l.name.empty()) {
        if (!l.entry || !l.entry->directory)
            return fail(Error::path_not_found);
        dirs.push_back(l.name);
    }
    l.drive->cwd = std::move(dirs);
    return Error::none;
}

Result<std::string> Dos::current_dir(std::uint8_t drive)
{
    begin_call();
    // Drive 0 is the current drive and 1 is A, so 3 gives C. current_drive and select_drive count
    // from 0 for A instead.
    const Drive* d = pc_.drives().find(drive == 0 ? pc_.drives().current() : static_cast<char>('A' + drive - 1));
    if (!d)
        return fail_with<std::string>(Error::invalid_drive);
    // Joined without a drive letter or leading backslash: {A, B} gives A\B and the root gives an
    // empty string.
    std::string out;
    for (const auto& c : d->cwd) {
        if (!out.empty())
            out += "\\";
        out += c;
    }
    return {out};
}

std::uint8_t Dos::current_drive() const
{
    return static_cast<std::uint8_t>(pc_.drives().current() - 'A');
}

std::uint8_t Dos::select_drive(std::uint8_t drive)
{
    // A number past Z is ignored, yet the drive count is still returned.
    if (drive < 26)
        pc_.drives().select(static_cast<char>('A' + drive));
    // Reports at least five drives: with C as the last drive the result is 5, with G it is 7.
    return static_cast<std::uint8_t>(std::max(5, pc_.drives().last() - 'A' + 1));
}

Result<DiskSpace> Dos::free_space(std::uint8_t drive)
{
    begin_call();
    char letter = drive == 0 ? pc_.drives().current() : static_cast<char>('A' + drive - 1);
    // Runs again for as long as critical_error asks for a retry. The drive is looked up anew each
    // time, so a diskette inserted meanwhile is noticed.
    for (;;) {
        Drive* d = pc_.drives().find(letter);
        if (!d)
            return fail_with<DiskSpace>(Error::invalid_drive);
        if (d->ready()) {
            if (d->diskette) {
                std::uint64_t capacity = std::uint64_t{kDisketteClusters} * 512;
                std::uint64_t used = bytes_used(d->host_root());
                // A configured free space wins over the measured one. The min keeps the unsigned
                // subtraction from wrapping when the folder holds more than a diskette can.
                std::uint64_t free = d->free_space ? *d->free_space : capacity - std::min(capacity, used);
                return {space_of(capacity, free)};
            }
            struct statvfs vfs{};
            std::uint64_t total = 0, free = 0;
            // If the host gives no figures, both stay 0 unless the drive has a configured free
            // space.
            if (::statvfs(d->host_root().c_str(), &vfs) == 0) {
                total = std::uint64_t{vfs.f_blocks} * vfs.f_frsize;
                // Counts the blocks open to ordinary users, not those the host reserves for its
                // superuser.
                free = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
            }
            // A drive given a free space appears as a disk of that size,
            // so that the figure survives the cluster arithmetic exactly.
            if (d->free_space)
                total = free = *d->free_space;
            return {space_of(total, free)};
        }
        if (!critical_error(letter, Error::drive_not_ready, false))
            return fail_with<DiskSpace>(Error::drive_not_ready);
    }
}

// Builds the sector in memory; nothing is read from the host. Drive 0 is A here. The INT 25h
// handler serves its first sector from this.
Result<std::vector<std::uint8_t>> Dos::read_boot_sector(std::uint8_t drive)
{
    begin_call();
    const Drive* d = pc_.drives().find(static_cast<char>('A' + drive));
    if (!d)
        return fail_with<std::vector<std::uint8_t>>(Error::invalid_drive);
    if (!d->ready())
        return fail_with<std::vector<std::uint8_t>>(Error::drive_not_ready);
    std::vector<std::uint8_t> s(512, 0);
    const std::uint8_t head[] = {0xEB, 0x3C, 0x90, 'V', 'I', 'R', 'T', 'U', 'A', 'L', ' ',
                                 0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B, 0xF0,
                                 0x09, 0x00, 0x12, 0x00, 0x02, 0x00};
    std::copy(std::begin(head), std::end(head), s.begin());
    if (!d->diskette)
        s[0x15] = 0xF8; // media descriptor of a fixed disk
    // The closing signature of a boot sector, in its last two bytes.
    s[510] = 0x55;
    s[511] = 0xAA;
    return {s};
}

// First fit: takes the lowest gap above the program that is large enough. Sizes and addresses are
// in paragraphs of 16 bytes.
Result<std::uint16_t> Dos::allocate(std::uint16_t paragraphs)
{
    begin_call();
    // The scan below finds gaps only if the blocks are in address order.
    std::sort(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) { return a.segment < b.segment; });
    // Kept in 32 bits so that adding a request cannot wrap past 0xFFFF and seem to fit.
    std::uint32_t at = kPspSegment + kProgramParagraphs;
    for (const auto& b : blocks_) {
        if (b.segment + b.paragraphs <= at)
            continue;
        // The gap before this block is large enough. With 10h paragraphs in use at the start and a
        // block 30h above it, a request for 20h fits between; 21h moves on past that block.
        if (b.segment >= at + paragraphs)
            break;
        at = std::max<std::uint32_t>(at, b.segment + b.paragraphs);
    }
    // Segment A000h is 640 KB, the same top of memory that setup_memory writes into the program
    // segment prefix.
    if (at + paragraphs > 0xA000)
        return fail_with<std::uint16_t>(Error::insufficient_memory);
    blocks_.push_back(Block{static_cast<std::uint16_t>(at), paragraphs});
    return {static_cast<std::uint16_t>(at)};
}

// Needs the exact start segment of a block. Free memory is simply the space between blocks, so
// neighbouring gaps join without further work.
Error Dos::free(std::uint16_t segment)
{
    begin_call();
    auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.segment == segment; });
    if (it == blocks_.end())
        return fail(Error::invalid_block);
    blocks_.erase(it);
    return Error::none;
}

// Grows or shrinks a block in place; it is not moved, and a refused request leaves its size as it
// was.
Error Dos::resize(std::uint16_t segment, std::uint16_t paragraphs)
{
    begin_call();
    auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.segment == segment; });
    if (it == blocks_.end())
        return fail(Error::invalid_block);
    std::uint32_t limit = 0xA000;
    for (const auto& b : blocks_) {
        // The nearest block above sets the limit. A block at 3000h with the next at 3400h can have
        // at most 400h paragraphs.
        if (b.segment > segment)
            limit = std::min<std::uint32_t>(limit, b.segment);
    }
    if (std::uint32_t{segment} + paragraphs > limit)
        return fail(Error::insufficient_memory);
    it->paragraphs = paragraphs;
    return Error::none;
}

// Makes the same scan from the same start as allocate, so a request of the returned size succeeds.
// It sorts a copy because the method is const.
std::uint16_t Dos::largest_free_block() const
{
    std::vector<Block> sorted = blocks_;
    std::sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.segment < b.segment; });
    std::uint32_t at = kPspSegment + kProgramParagraphs, best = 0;
    for (const auto& b : sorted) {
        if (b.segment + b.paragraphs <= at)
            continue;
        if (b.segment > at)
            best = std::max<std::uint32_t>(best, b.segment - at);
        at = std::max<std::uint32_t>(at, b.segment + b.paragraphs);
    }
    // The space from the last block to the top of memory counts as a gap too.
    best = std::max<std::uint32_t>(best, at < 0xA000 ? 0xA000 - at : 0);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(best, 0xFFFF));
}

// Asks the drive table directly, without begin_call or fail, so a path that cannot be resolved
// leaves the program's last error untouched.
std::optional<fs::path> Dos::host_path(std::string_view path)
{
    auto loc = pc_.drives().locate(path, true);
    if (!loc.ok())
        return std::nullopt;
    return loc.value.host_path();
}

// At the root the directory part is empty, which leaves just the drive, colon and backslash.
std::string Dos::current_path()
{
    auto dir = current_dir(0);
    std::string out(1, pc_.drives().current());
    out += ":\\" + dir.value;
    return out;
}

} // namespace pc
