// DOS: set-up of the program's memory and the file services by handle
// with sharing modes.
#include "pc/dos/dos.h"

#include "pc/dos/dos_names.h"
#include "pc/dos/dos_open_file.h"
#include "pc/dos/host_beneath.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {

// Packs local time into the two DOS words, with seconds halved: 13:45:31 becomes 26624 + 1440 + 15
// = 6DAFh, which reads back as 13:45:30.
FileTime dos_time_of(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    int year = local.tm_year + 1900;
    // The date word counts years from 1980, so earlier times become midnight on the first day of
    // that year.
    if (year < 1980)
        return FileTime{0, static_cast<std::uint16_t>((1 << 5) | 1)};
    FileTime out;
    out.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    out.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return out;
}

// The reverse of dos_time_of, used when a stamp set by the program is written to the host file.
std::time_t host_time_of(FileTime stamp)
{
    std::tm local{};
    // tm_year counts from 1900, so DOS year 0 is 80.
    local.tm_year = (stamp.date >> 9) + 80;
    local.tm_mon = ((stamp.date >> 5) & 15) - 1;
    local.tm_mday = stamp.date & 31;
    local.tm_hour = stamp.time >> 11;
    local.tm_min = (stamp.time >> 5) & 63;
    local.tm_sec = (stamp.time & 31) * 2;
    // Lets the C library work out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Tells whether a sharing mode shuts out an access of 0 (read), 1 (write) or 2 (both). Mode 2
// denies writing, so access 2 is refused and access 0 passes; modes 0 and 4 deny nothing here.
bool denies(std::uint8_t share, std::uint8_t access)
{
    bool reads = access == 0 || access == 2;
    bool writes = access == 1 || access == 2;
    switch (share) {
    case 1: return true;
    case 2: return writes;
    case 3: return reads;
    default: return false;
    }
}

} // namespace

// A file that cannot be examined gets an empty stamp instead of an error.
FileTime file_time_of(const fs::path& host)
{
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0)
        return {};
    return dos_time_of(st.st_mtime);
}

// Sets up the standard handles, the program's memory and the interrupt vectors. The handlers
// capture this object, so they must not run after it is gone.
Dos::Dos(Pc& pc) : pc_(pc)
{
    // The table has its full size from the start; a null entry is a free handle.
    handles_.resize(kMaxHandles);
    // The five standard handles: 0 to 2 are the console, 3 is the auxiliary device and 4 the
    // printer.
    for (std::uint16_t h = 0; h < 5; ++h) {
        auto f = std::make_shared<OpenFile>();
        f->kind = h < 3 ? OpenFile::Kind::console : h == 3 ? OpenFile::Kind::aux : OpenFile::Kind::prn;
        f->mode = h == 0 ? 0 : 2;
        handles_[h] = f;
    }
    // Registers the name a program opens to detect expanded memory; open_location turns it into
    // its own kind of handle.
    if (pc_.config().ems.present)
        pc_.drives().add_device("EMMXXXX0");
    setup_memory();
    auto& ints = pc_.interrupts();
    ints.set_vector(0x21, ints.install_rom([this](Regs& r) { int21(r); }));
    ints.set_vector(0x20, ints.install_rom([this](Regs&) { terminate(0); }));
    // The default critical-error handler fails the call.
    ints.set_vector(0x24, ints.install_rom([](Regs& r) { r.set_al(3); }));
    // INT 25h, the absolute disk read: AL is the drive, CX the number of sectors, DX the first
    // sector and DS:BX the buffer.
    ints.set_vector(0x25, ints.install_rom([this](Regs& r) {
        auto sector = read_boot_sector(r.al());
        if (!sector.ok()) {
            r.carry = true;
            r.ax = sector.error == Error::drive_not_ready ? 0x8002 : 0x0201;
            return;
        }
        std::size_t count = std::size_t{r.cx} * 512;
        for (std::size_t i = 0; i < count; ++i) {
            // Only sector 0 has contents. With DX 0 and CX 2, the first 512 bytes are the boot
            // sector and the next 512 are zeros; any other start gives only zeros.
            std::uint8_t b = i < sector.value.size() && r.dx == 0 ? sector.value[i] : 0;
            // The offset wraps within the 64 KB segment, as real-mode addressing does.
            pc_.memory().set_byte(FarPtr{r.ds, static_cast<std::uint16_t>(r.bx + i)}, b);
        }
        r.carry = false;
    }));
}

Dos::~Dos() = default;

// Replaces the whole environment block. The size is checked before anything is written, so a block
// that is too large returns false and leaves the old one in place.
bool Dos::write_environment(const std::vector<std::pair<std::string, std::string>>& variables)
{
    Memory& m = pc_.memory();
    // Taken from the program segment prefix, so setup_memory has to store that word before it
    // calls this.
    const std::uint16_t segment = m.word(FarPtr{kPspSegment, 0x2C});
    std::string block;
    for (const auto& [name, value] : variables)
        block += name + "=" + value + '\0';
    // Each variable ends in a zero byte; this further one marks the end of the list.
    block += '\0';
    // A 16-bit count of 1 stands before the program's path. The explicit length is needed because
    // the text contains a zero byte.
    block += std::string("\1\0", 2);
    block += dos_upper(pc_.config().start) + '\0';
    if (block.size() > std::size_t {kEnvironmentParagraphs} * 16)
        return false;
    m.write(FarPtr{segment, 0}, block);
    return true;
}

// Fills in the memory a program finds at its start, registers the blocks it occupies and moves to
// its directory.
void Dos::setup_memory()
{
    Memory& m = pc_.memory();
    // Program segment prefix: INT 20h at its start, the top of memory, the
    // environment segment, and an empty command tail.
    FarPtr psp{kPspSegment, 0};
    m.set_byte(psp, 0xCD);
    m.set_byte(psp.plus(1), 0x20);
    m.set_word(psp.plus(2), 0xA000);
    m.set_word(psp.plus(0x2C), kEnvironmentSegment);
    // The two default file control blocks at 5Ch and 6Ch. The spaces must follow the zeros: the
    // drive byte stays 0 and the 11 name bytes become blank.
    m.fill(psp.plus(0x5C), 12, 0);
    m.fill(psp.plus(0x5D), 11, ' ');
    m.fill(psp.plus(0x6C), 12, 0);
    m.fill(psp.plus(0x6D), 11, ' ');
    m.set_byte(psp.plus(0x80), 0);
    m.set_byte(psp.plus(0x81), 0x0D);

    // Environment: COMSPEC and PATH, then the program's own path.
    const std::string shell_drive(1, pc_.drives().find('C') ? 'C' : pc_.drives().current());
    write_environment({{"COMSPEC", shell_drive + ":\\COMMAND.COM"}, {"PATH", shell_drive + ":\\"}});

    // Listed like any other allocation, so that free and resize accept these segments.
    blocks_.push_back(Block{kEnvironmentSegment, kEnvironmentParagraphs});
    blocks_.push_back(Block{kPspSegment, kProgramParagraphs});

    // The DOS data bytes from 0501h: zero, with the print-screen status
    // byte at 0500h and the single-drive byte at 0504h.
    m.fill(FarPtr{0x0050, 0}, 0x100, 0);

    // Drive the program starts on and its directory.
    const std::string& start = pc_.config().start;
    // A start path without a drive prefix, or on a drive that cannot be selected, leaves the drive
    // and directory as they are.
    if (start.size() >= 2 && start[1] == ':' && pc_.drives().select(start[0])) {
        std::string dir = start.substr(2);
        auto slash = dir.find_last_of("\\/");
        // For C:\GAMES\PLAY.EXE the last backslash is at 6 in the part after the colon, so the
        // directory is C:\GAMES. For C:\PLAY.EXE it is at 0 and no change is made.
        if (slash != std::string::npos && slash > 0) {
            std::string d = start.substr(0, 2) + dir.substr(0, slash);
            change_dir(d);
        }
    }
    // change_dir may have recorded an error; the program must not see one from before it ran.
    last_error_ = Error::none;
}

// Keeps two errors apart: the one the caller gets and the cause stored as the last error. read and
// write use this to return access denied while recording what check_disk found.
Error Dos::fail(Error returned, Error cause)
{
    last_error_ = cause;
    return returned;
}

// Gives null both for a number out of range and for a closed handle, so callers need one test. The
// returned pointer also keeps the file alive while a service uses it.
std::shared_ptr<Dos::OpenFile> Dos::handle_file(std::uint16_t handle) const
{
    if (handle >= handles_.size())
        return nullptr;
    return handles_[handle];
}

Result<std::uint16_t> Dos::new_handle(std::shared_ptr<OpenFile> file)
{
    // Takes the lowest free number from 5 up. The standard handles 0 to 4 are not given out again,
    // even once closed.
    for (std::uint16_t h = 5; h < handles_.size(); ++h) {
        if (!handles_[h]) {
            handles_[h] = std::move(file);
            return {h};
        }
    }
    return fail_with<std::uint16_t>(Error::too_many_open_files);
}

// Compares a new open with the open files, by device and inode so that different paths to one file
// still meet. The low three bits of the mode are the access, bits 4 to 6 the sharing mode.
bool Dos::sharing_conflict(dev_t dev, ino_t ino, std::uint8_t mode) const
{
    std::uint8_t access = mode & 7;
    std::uint8_t share = (mode >> 4) & 7;
    for (const auto& f : handles_) {
        if (!f || f->kind != OpenFile::Kind::file || f->dev != dev || f->ino != ino)
            continue;
        // Two opens in compatibility mode (0) may coexist, but mixing that mode with any other is
        // a conflict.
        if (f->share() == 0 && share == 0)
            continue;
        if (f->share() == 0 || share == 0)
            return true;
        // Both directions count. If a file is open with mode 20h, a new 42h wants to write and is
        // refused, while 40h only reads and is allowed.
        if (denies(f->share(), access) || denies(share, f->access()))
            return true;
    }
    return false;
}

// Combines the host's file type and permissions with the table that set_attributes and
// open_location fill.
std::uint8_t Dos::attributes_of(const HostEntry& entry) const
{
    struct stat st{};
    if (::stat(entry.host.c_str(), &st) != 0)
        return 0;
    std::uint8_t a = 0;
    auto extra = extra_attributes_.find({st.st_dev, st.st_ino});
    if (S_ISDIR(st.st_mode)) {
        a = attr::kDirectory;
        // Archive is left out for directories; only hidden and system are taken from the table.
        if (extra != extra_attributes_.end())
            a |= extra->second & (attr::kHidden | attr::kSystem);
        return a;
    }
    // A file the table does not know has the archive bit set. Once listed, it has exactly the
    // stored bits.
    a = extra != extra_attributes_.end() ? extra->second : attr::kArchive;
    // Read-only is not kept in the table but read from the owner's write permission, so a change
    // made on the host shows up too.
    if ((st.st_mode & S_IWUSR) == 0)
        a |= attr::kReadOnly;
    return a;
}

// The common end of open, create and create_new: devices first, then the DOS rules, then the host
// open, and last the handle. A rule that fails returns before any host file is opened.
Result<std::uint16_t> Dos::open_location(const Location& loc, std::uint8_t mode, bool create,
                                         std::uint8_t create_attr, bool must_not_exist)
{
    auto file = std::make_shared<OpenFile>();
    file->mode = mode;
    file->drive = loc.drive->letter;
    // Remembers which diskette the file belongs to, since the drive may hold another one later.
    if (loc.drive->diskette)
        file->disk = loc.drive->inserted;
    // Device names get a handle at once, without a host file, whether opened or created.
    if (!loc.device.empty()) {
        const std::string& d = loc.device;
        file->kind = d == "NUL" ? OpenFile::Kind::nul
                   : d == "CON" ? OpenFile::Kind::console
                   : d == "EMMXXXX0" ? OpenFile::Kind::emm
                   : d == "PRN" || d.rfind("LPT", 0) == 0 ? OpenFile::Kind::prn
                   : OpenFile::Kind::aux;
        return new_handle(std::move(file));
    }
    if (loc.name.empty() || has_wildcards(loc.name))
        return fail_with<std::uint16_t>(create ? Error::path_not_found : Error::file_not_found);

    int flags = O_CLOEXEC;
    if (create) {
        if (create_attr & (attr::kVolume | attr::kDirectory))
            return fail_with<std::uint16_t>(Error::access_denied);
        if (loc.entry && must_not_exist)
            return fail_with<std::uint16_t>(Error::file_exists);
        if (Error e = check_writable(*loc.drive); e != Error::none)
            return fail_with<std::uint16_t>(e);
        // Creating over an existing file is allowed unless it is a directory, is read-only or
        // conflicts with an open handle.
        if (loc.entry) {
            if (loc.entry->directory || (attributes_of(*loc.entry) & attr::kReadOnly))
                return fail_with<std::uint16_t>(Error::access_denied);
            struct stat st{};
            if (::stat(loc.entry->host.c_str(), &st) == 0 && sharing_conflict(st.st_dev, st.st_ino, mode))
                return fail_with<std::uint16_t>(Error::sharing_violation);
        }
        // The creator gets read and write access even for a read-only file; the write permission
        // is removed only after the open.
        flags |= O_RDWR | O_CREAT;
    } else {
        // Valid access values are 0 to 2 and sharing modes 0 to 4, so 42h passes while 03h and 50h
        // do not.
        if ((mode & 7) > 2 || ((mode >> 4) & 7) > 4)
            return fail_with<std::uint16_t>(Error::invalid_access);
        if (!loc.entry)
            return fail_with<std::uint16_t>(Error::file_not_found);
        if (loc.entry->directory)
            return fail_with<std::uint16_t>(Error::access_denied);
        // A write-protected diskette opens for writing as DOS does; the
        // writes themselves fail. A hard drive marked read-only refuses.
        bool writes = (mode & 7) != 0;
        if (writes && ((loc.drive->read_only && !loc.drive->diskette) ||
                       (attributes_of(*loc.entry) & attr::kReadOnly)))
            return fail_with<std::uint16_t>(Error::access_denied);
        struct stat st{};
        if (::stat(loc.entry->host.c_str(), &st) != 0)
            return fail_with<std::uint16_t>(Error::file_not_found);
        if (sharing_conflict(st.st_dev, st.st_ino, mode))
            return fail_with<std::uint16_t>(Error::sharing_violation);
        // With write access, only a protected diskette can still be read-only here. The host file
        // is then opened for reading, while the handle keeps the mode the program asked for.
        flags |= (mode & 7) == 0 || loc.drive->read_only ? O_RDONLY : (mode & 7) == 1 ? O_WRONLY : O_RDWR;
    }

    // Opened beneath the drive's folder, never through a link that leads
    // out nor through a second hard link (pc/dos/host_beneath.h).
    fs::path host = loc.host_path();
    auto place = place_beneath(loc.drive->host_root(), host, true);
    int fd = place ? open_beneath(*place, flags, 0666, create) : -1;
    // errno is looked at only if the place was found; otherwise no open was tried and its value is
    // stale.
    if (fd < 0)
        return fail_with<std::uint16_t>(place && errno == ENOENT ? Error::path_not_found : Error::access_denied);
    file->fd = fd;
    file->host = host;
    struct stat st{};
    ::fstat(fd, &st);
    // The identity comes from the open descriptor. sharing_conflict and remove use it to recognise
    // this file.
    file->dev = st.st_dev;
    file->ino = st.st_ino;
    if (create) {
        // Replaces whatever the table held, so hidden and system come only from this call and
        // archive is always set.
        std::uint8_t keep = create_attr & (attr::kHidden | attr::kSystem);
        extra_attributes_[{st.st_dev, st.st_ino}] = static_cast<std::uint8_t>(keep | attr::kArchive);
        // Changing the mode does not affect a descriptor that is already open, so the program can
        // still write its new read-only file through this handle.
        if (create_attr & attr::kReadOnly)
            ::fchmod(fd, st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    auto h = new_handle(file);
    return h;
}

Result<std::uint16_t> Dos::open(std::string_view path, std::uint8_t mode)
{
    begin_call();
    auto loc = locate(path, false, (mode & 7) != 0);
    if (!loc.ok())
        return fail_with<std::uint16_t>(loc.error);
    return open_location(loc.value, mode, false, 0, false);
}

// Accepts an existing file, unlike create_new, which reports that the file exists.
Result<std::uint16_t> Dos::create(std::string_view path, std::uint8_t attributes)
{
    begin_call();
    auto loc = locate(path, false, true);
    if (!loc.ok())
        return fail_with<std::uint16_t>(loc.error);
    return open_location(loc.value, open_mode::kReadWrite, true, attributes, false);
}

Result<std::uint16_t> Dos::create_new(std::string_view path, std::uint8_t attributes)
{
    begin_call();
    auto loc = locate(path, false, true);
    if (!loc.ok())
        return fail_with<std::uint16_t>(loc.error);
    return open_location(loc.value, open_mode::kReadWrite, true, attributes, true);
}

// Reads until the buffer is full or the file ends; a short count therefore means the end of the
// file.
Result<std::uint16_t> Dos::read(std::uint16_t handle, std::span<std::uint8_t> out)
{
    begin_call();
    auto f = handle_file(handle);
    if (!f)
        return fail_with<std::uint16_t>(Error::invalid_handle);
    // Reading from a device through this call returns 0 bytes, as at the end of a file.
    if (f->kind != OpenFile::Kind::file)
        return {0};
    if (!f->can_read())
        return fail_with<std::uint16_t>(Error::access_denied);
    if (Error e = check_disk(*f, false); e != Error::none)
        return fail_with<std::uint16_t>(Error::access_denied, e);
    // The count is returned in 16 bits, so one call handles at most 65535 bytes.
    std::size_t want = std::min<std::size_t>(out.size(), 0xFFFF);
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = ::read(f->fd, out.data() + got, want - got);
        // A host signal can interrupt the call before any data moves; it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail_with<std::uint16_t>(Error::access_denied);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return {static_cast<std::uint16_t>(got)};
}

// Console output goes to the machine's screen routine, other devices accept and drop the data, and
// only files reach the host.
Result<std::uint16_t> Dos::write(std::uint16_t handle, std::span<const std::uint8_t> data)
{
    begin_call();
    auto f = handle_file(handle);
    if (!f)
        return fail_with<std::uint16_t>(Error::invalid_handle);
    std::size_t count = std::min<std::size_t>(data.size(), 0xFFFF);
    switch (f->kind) {
    case OpenFile::Kind::console:
        pc_.console_write(std::string_view(reinterpret_cast<const char*>(data.data()), count));
        return {static_cast<std::uint16_t>(count)};
    case OpenFile::Kind::file:
        break;
    default:
        return {static_cast<std::uint16_t>(count)};
    }
    if (!f->can_write())
        return fail_with<std::uint16_t>(Error::access_denied);
    if (Error e = check_disk(*f, true); e != Error::none)
        return fail_with<std::uint16_t>(Error::access_denied, e);
    // The protection is tested at each write, because open lets a write-protected diskette
    // through.
    if (Error e = check_writable(*pc_.drives().find(f->drive)); e != Error::none)
        return fail_with<std::uint16_t>(e);
    // Set before the data is written; device_info reports it as the cleared bit 6.
    f->written = true;
    // Writing zero bytes sets the file's length to the current position: at 100 a 300-byte file is
    // cut to 100, at 500 it grows to 500.
    if (count == 0) {
        off_t at = ::lseek(f->fd, 0, SEEK_CUR);
        if (at < 0 || ::ftruncate(f->fd, at) != 0)
            return fail_with<std::uint16_t>(Error::access_denied);
        return {0};
    }
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(f->fd, data.data() + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != ENOSPC)
            return fail_with<std::uint16_t>(Error::access_denied);
        if (n <= 0)
            break; // disk full: DOS reports the short count without an error
        done += static_cast<std::size_t>(n);
    }
    return {static_cast<std::uint16_t>(done)};
}

Result<std::uint16_t> Dos::write(std::uint16_t handle, std::string_view data)
{
    return write(handle, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()),
                                                       data.size()));
}

Result<std::uint32_t> Dos::seek(std::uint16_t handle, std::int32_t offset, Seek whence)
{
    begin_call();
    auto f = handle_file(handle);
    if (!f)
        return fail_with<std::uint32_t>(Error::invalid_handle);
    // A caller may have cast any number to this type, so values past the three origins are
    // refused.
    if (static_cast<int>(whence) > 2)
        return fail_with<std::uint32_t>(Error::invalid_function);
    // Devices have no position; the call succeeds and reports 0.
    if (f->kind != OpenFile::Kind::file)
        return {0};
    off_t base = 0;
    if (whence == Seek::current)
        base = ::lseek(f->fd, 0, SEEK_CUR);
    else if (whence == Seek::end)
        base = ::lseek(f->fd, 0, SEEK_END);
    // The offset is signed: from the end of a 10-byte file, -4 leads to 6. A target past the end
    // is accepted, and the file grows only when something is written there.
    off_t target = base + offset;
    // DOS would accept a position before the start and fail later; a
    // clear error at once is kinder to the caller.
    if (target < 0 || target > 0xFFFFFFFFLL)
        return fail_with<std::uint32_t>(Error::seek_error);
    ::lseek(f->fd, target, SEEK_SET);
    return {static_cast<std::uint32_t>(target)};
}

Error Dos::close(std::uint16_t handle)
{
    begin_call();
    auto f = handle_file(handle);
    if (!f)
        return fail(Error::invalid_handle);
    // The slot is emptied before the count below is taken, so a use count of 1 means that no other
    // handle shares the file.
    handles_[handle].reset();
    // With a duplicate still open, the stamp waits for the last close.
    if (f->kind == OpenFile::Kind::file && f->pending_time && f.use_count() == 1) {
        std::time_t t = host_time_of(*f->pending_time);
        // Sets the access time and the modification time alike.
        timespec times[2] = {{t, 0}, {t, 0}};
        ::futimens(f->fd, times);
    }
    return Error::none;
}

// Both handles refer to one open file, so they share the position, the written flag and any
// pending time stamp.
Result<std::uint16_t> Dos::duplicate(std::uint16_t handle)
{
    begin_call();
    auto f = handle_file(handle);
    if (!f)
        return fail_with<std::uint16_t>(Error::invalid_handle);
    return new_handle(f);
}

Result<FileTime> Dos::file_time(std::uint16_t handle)
{
    begin_call();
    auto f = handle_file(handle);
    if (!f)
        return fail_with<FileTime>(Error::invalid_handle);
    // A stamp set through this file is returned at once, though the host file gets it only at the
    // last close.
    if (f->pending_time)
        return {*f->pending_time};
    // Devices have no stamp of their own and report the present time.
    if (f->kind != OpenFile::Kind::file)
        return {dos_time_of(std::time(nullptr))};
    struct stat st{};
    ::fstat(f->fd, &st);
    return {dos_time_of(st.st_mtime)};
}

Error Dos::set_file_time(std::uint16_t handle, FileTime stamp)
{
    begin_call();
    auto f = handle_file(handle);
    if (!f)
        return fail(Error::invalid_handle);
    // DOS stamps the file when it is closed, so later writes keep this time.
    f->pending_time = stamp;
    return Error::none;
}

// Programs tell files from devices by bit 7, which is set in each device value below and clear for
// files.
Result<std::uint16_t> Dos::device_info(std::uint16_t handle)
{
    begin_call();
    auto f = handle_file(handle);
    if (!f)
        return fail_with<std::uint16_t>(Error::invalid_handle);
    switch (f->kind) {
    case OpenFile::Kind::file:
        // The low bits are the drive, counted from 0 for A, and bit 6 means not yet written: a
        // file on C gives 42h, and 02h after a write.
        return {static_cast<std::uint16_t>((f->drive - 'A') | (f->written ? 0 : 0x40))};
    case OpenFile::Kind::console: return {0x80D3};
    case OpenFile::Kind::nul: return {0x8084};
    case OpenFile::Kind::emm: return {0xC080};
    default: return {0x80C0};
    }
}

// Output does not have to wait here, so an open handle of any kind is ready.
Result<bool> Dos::output_ready(std::uint16_t handle)
{
    begin_call();
    auto f = handle_file(handle);
    if (!f)
        return fail_with<bool>(Error::invalid_handle);
    return {true};
}

// Deletes a single file. The DOS checks come first, because the host would delete a read-only or
// open file without complaint.
Error Dos::remove(std::string_view path)
{
    begin_call();
    auto loc = locate(path, false, true);
    if (!loc.ok())
        return fail(loc.error);
    const Location& l = loc.value;
    if (!l.device.empty() || l.name.empty())
        return fail(l.name.empty() ? Error::path_not_found : Error::access_denied);
    if (!l.entry)
        return fail(Error::file_not_found);
    if (l.entry->directory || (attributes_of(*l.entry) & attr::kReadOnly))
        return fail(Error::access_denied);
    if (Error e = check_writable(*l.drive); e != Error::none)
        return fail(e);
    struct stat st{};
    if (::stat(l.entry->host.c_str(), &st) == 0) {
        // Refuses a file that any handle still has open, the caller's own included, whatever path
        // it was opened by.
        for (const auto& f : handles_) {
            if (f && f->kind == OpenFile::Kind::file && f->dev == st.st_dev && f->ino == st.st_ino)
                return fail(Error::sharing_violation);
        }
    }
    auto place = place_beneath(l.drive->host_root(), l.entry->host, false);
    if (!place || ::unlinkat(place->dir.get(), place->name.c_str(), 0) != 0)
        return fail(Error::access_denied);
    // The host may give the same inode number to a new file, which would otherwise inherit the
    // hidden or system bits of the deleted one.
    extra_attributes_.erase({st.st_dev, st.st_ino});
    return Error::none;
}

// Ends the program by an exception that unwinds out of the interrupt handler to whoever runs the
// machine, so code after a call to this does not run.
[[noreturn]] void Dos::terminate(int code)
{
    ProgramExit end;
    end.kind = ProgramExit::Kind::terminate;
    end.code = exit_code_for(code);
    throw end;
}

} // namespace pc
