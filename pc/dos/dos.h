// The DOS of the virtual PC as typed C++ services: files by handle with
// sharing modes, find first and next, directories, drives, free space,
// date, time, country information, memory blocks, the critical-error call
// and the last error code. The register interface of interrupt 21h
// (dos_int21*.cpp, dos_console.cpp) is a thin layer over these.
//
// The last error (last_error(), the extended error of function 59h): every
// service below that can fail sets it, to none when it succeeds and to the
// cause when it fails; the calls that cannot fail (date, time, version,
// console output, the DTA, vectors) leave it as it was.
// Paths are DOS paths in the PC character set ("C:\DIR\NAME.EXT", relative
// ones against the drive's current directory).
//
// Critical errors: the handler in vector 24h is called (AH bit 0 = 1 when
// writing, AL = the drive, DI = the critical error code) and answers in AL:
// 1 retries, 2 aborts the program (ProgramExit of kind critical_abort,
// exit code 2), 0 and 3 fail the call. The default handler fails the call.
//
//   cause                                DI   call gives     last error
//   diskette drive without a disk        02h  21 not ready   21
//   write to a write-protected diskette  00h  19             19
//   read or write through a handle
//   opened on another diskette           0Fh  5 access denied 34
//
// A handle remembers the diskette it was opened on; while another disk (or
// none) is in the drive its reads and writes raise "invalid disk change",
// and with the right disk back a retry reads on where it stopped.
#pragma once

#include "pc/dos/drives.h"
#include "pc/machine/errors.h"
#include "pc/machine/memory.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace pc {

class Pc;
struct Regs;

namespace attr {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolume = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
} // namespace attr

// The open mode byte of function 3Dh: access in bits 0-2, sharing in
// bits 4-6, bit 7 "not inherited".
namespace open_mode {
inline constexpr std::uint8_t kRead = 0x00;
inline constexpr std::uint8_t kWrite = 0x01;
inline constexpr std::uint8_t kReadWrite = 0x02;
inline constexpr std::uint8_t kCompatibility = 0x00;
inline constexpr std::uint8_t kDenyAll = 0x10;
inline constexpr std::uint8_t kDenyWrite = 0x20;
inline constexpr std::uint8_t kDenyRead = 0x30;
inline constexpr std::uint8_t kDenyNone = 0x40;
} // namespace open_mode

enum class Seek : std::uint8_t { start = 0, current = 1, end = 2 };

struct FileTime {
    std::uint16_t time = 0; // hour << 11 | minute << 5 | second / 2
    std::uint16_t date = 0; // (year - 1980) << 9 | month << 5 | day
};

struct FindData {
    std::uint8_t attributes = 0;
    FileTime stamp;
    std::uint32_t size = 0;
    std::string name; // 8.3, upper case
};

// The DOS time stamp of a host file (its modification time).
FileTime file_time_of(const fs::path& host);

// The state of one search, carried from find_first to find_next (the
// register interface keeps it behind the reserved bytes of the DTA).
struct FindState {
    std::vector<FindData> matches;
    std::size_t next = 0;
};

struct DiskSpace {
    std::uint16_t sectors_per_cluster = 1;
    std::uint16_t free_clusters = 0;
    std::uint16_t bytes_per_sector = 512;
    std::uint16_t total_clusters = 0;
    std::uint32_t free_bytes() const
    {
        return std::uint32_t{sectors_per_cluster} * bytes_per_sector * free_clusters;
    }
};

// Bytes a 1.44 MB diskette holds for files: 2847 clusters of 512 bytes.
inline constexpr std::uint32_t kDisketteClusters = 2847;

class Dos {
public:
    // Fixed places of the program's memory.
    static constexpr std::uint16_t kEnvironmentSegment = 0x0180;
    static constexpr std::uint16_t kEnvironmentParagraphs = 0x40;
    static constexpr std::uint16_t kPspSegment = 0x01C0;
    static constexpr std::uint16_t kProgramParagraphs = 0x1000;
    static constexpr std::uint16_t kMaxHandles = 20;

    explicit Dos(Pc& pc);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Writes the environment block the program's PSP names: `variables`,
    // an empty string, the word 1 and the program's own path, as DOS 3 and
    // later keep it; false, and nothing written, when that does not fit.
    bool write_environment(const std::vector<std::pair<std::string, std::string>>& variables);

    // Files. Handles 0 to 4 are the standard devices (0 to 2 the console);
    // files get the lowest free handle from 5 on.
    Result<std::uint16_t> open(std::string_view path, std::uint8_t mode);
    Result<std::uint16_t> create(std::string_view path, std::uint8_t attributes = 0);
    Result<std::uint16_t> create_new(std::string_view path, std::uint8_t attributes = 0);
    Result<std::uint16_t> read(std::uint16_t handle, std::span<std::uint8_t> out);
    // Writing 0 bytes cuts or extends the file to the current position.
    Result<std::uint16_t> write(std::uint16_t handle, std::span<const std::uint8_t> data);
    Result<std::uint16_t> write(std::uint16_t handle, std::string_view data);
    Result<std::uint32_t> seek(std::uint16_t handle, std::int32_t offset, Seek whence);
    Error close(std::uint16_t handle);
    Result<std::uint16_t> duplicate(std::uint16_t handle);
    Error remove(std::string_view path);
    Error rename(std::string_view from, std::string_view to);
    Result<std::uint8_t> attributes(std::string_view path);
    Error set_attributes(std::string_view path, std::uint8_t attributes);
    Result<FileTime> file_time(std::uint16_t handle);
    Error set_file_time(std::uint16_t handle, FileTime stamp);
    // IOCTL 00h: the device information word of a handle.
    Result<std::uint16_t> device_info(std::uint16_t handle);
    // IOCTL 07h: whether the handle's device or file is ready for output.
    Result<bool> output_ready(std::uint16_t handle);

    // Searches. `attributes` selects hidden, system and directory entries
    // besides the normal ones; exactly volume asks for the volume label,
    // which no drive has. Entries come in DOS name order.
    Result<FindData> find_first(std::string_view spec, std::uint8_t attributes, FindState& state);
    Result<FindData> find_next(FindState& state);

    // Directories.
    Error make_dir(std::string_view path);
    Error remove_dir(std::string_view path);
    Error change_dir(std::string_view path);
    // Drive number 0 = current, 1 = A:; the path has no drive and no
    // leading backslash ("" at the root), as function 47h gives it.
    Result<std::string> current_dir(std::uint8_t drive = 0);

    // Drives: numbers 0 = A: here.
    std::uint8_t current_drive() const;
    // Selects a drive when it exists; gives the number of drives, as
    // function 0Eh does.
    std::uint8_t select_drive(std::uint8_t drive);
    // Drive number 0 = current, 1 = A:.
    Result<DiskSpace> free_space(std::uint8_t drive = 0);
    // Absolute read of the drive's first sector (drive 0 = A:): a boot
    // sector for a ready drive.
    Result<std::vector<std::uint8_t>> read_boot_sector(std::uint8_t drive);

    // Memory blocks in paragraphs; results are segments.
    Result<std::uint16_t> allocate(std::uint16_t paragraphs);
    Error free(std::uint16_t segment);
    Error resize(std::uint16_t segment, std::uint16_t paragraphs);
    std::uint16_t largest_free_block() const;

    // Where a DOS path leads on the host (for the command interpreter and
    // the front ends); nullopt when the drive or a directory is missing.
    std::optional<fs::path> host_path(std::string_view path);
    // The DOS path of the program's current directory, "C:\DIR".
    std::string current_path();

    // Program end: throws ProgramExit. A code set by set_exit_code (the
    // toolbox's exit-code service) replaces the one given here.
    [[noreturn]] void terminate(int code);
    void set_exit_code(std::optional<int> code) { exit_override_ = code; }
    // The code a terminate with `code` reports (the set one, if any).
    int exit_code_for(int code) const { return exit_override_.value_or(code) & 0xFF; }
    int last_child_code() const { return child_code_; }
    void set_child_code(int code) { child_code_ = code; }

    Error last_error() const { return last_error_; }
    void clear_last_error() { last_error_ = Error::none; }
    FarPtr dta() const { return dta_; }
    void set_dta(FarPtr p) { dta_ = p; }

    // Raises the critical error for `drive` (a letter) whose cause is
    // `error` (drive_not_ready, write_protect or invalid_disk_change); true
    // when the caller should retry.
    bool critical_error(char drive, Error error, bool writing);

    // The register form of interrupt 21h: dos_int21.cpp dispatches on AH
    // to the tables of each area.
    void int21(Regs& r);

    // One function of interrupt 21h and the code that carries it out.
    struct Int21Call {
        std::uint8_t function;
        void (*handler)(Dos& dos, Regs& r);
    };

private:
    struct OpenFile;
    struct Block {
        std::uint16_t segment, paragraphs;
    };

    Error fail(Error e) { return fail(e, e); }
    // Fails with `returned` as the call's code and `cause` as the last error.
    Error fail(Error returned, Error cause);
    // Every service that can fail starts here: a success leaves no error.
    void begin_call() { last_error_ = Error::none; }
    template <class T>
    Result<T> fail_with(Error e, std::optional<Error> cause = std::nullopt)
    {
        return {T{}, fail(e, cause.value_or(e))};
    }
    // None when the drive takes writes; else the error of a write there: the
    // critical error "write-protected" on a diskette, access denied on a
    // hard drive marked read-only.
    Error check_writable(const Drive& drive);
    // None while the diskette a handle was opened on is in its drive; else
    // the critical error "invalid disk change" until the handler stops
    // retrying.
    Error check_disk(const OpenFile& file, bool writing);
    // Resolves `path`, running the critical-error protocol for a diskette
    // drive without a disk.
    Result<Location> locate(std::string_view path, bool wildcards, bool writing);
    Result<std::uint16_t> open_location(const Location& loc, std::uint8_t mode, bool truncate_new,
                                        std::uint8_t create_attr, bool must_not_exist);
    std::shared_ptr<OpenFile> handle_file(std::uint16_t handle) const;
    Result<std::uint16_t> new_handle(std::shared_ptr<OpenFile> file);
    bool sharing_conflict(dev_t dev, ino_t ino, std::uint8_t mode) const;
    std::uint8_t attributes_of(const HostEntry& entry) const;
    void setup_memory();
    // The functions of interrupt 21h by area, each a table of function
    // number and handler: handles, files and IOCTL (dos_int21_files.cpp);
    // directories, searches and the DTA (dos_int21_dirs.cpp); drives and
    // disks (dos_int21_drives.cpp); process, memory, clock, country and
    // vectors (dos_int21_system.cpp); the console and program execution,
    // which need the keyboard or the command interpreter (dos_console.cpp).
    static std::span<const Int21Call> file_calls();
    static std::span<const Int21Call> dir_calls();
    static std::span<const Int21Call> drive_calls();
    static std::span<const Int21Call> system_calls();
    static std::span<const Int21Call> console_calls();

    Pc& pc_;
    std::vector<std::shared_ptr<OpenFile>> handles_;
    std::map<std::pair<dev_t, ino_t>, std::uint8_t> extra_attributes_; // hidden, system, archive
    std::vector<Block> blocks_;
    Error last_error_ = Error::none;
    FarPtr dta_{kPspSegment, 0x80};
    std::optional<int> exit_override_;
    int child_code_ = 0;
    std::map<std::uint16_t, FindState> register_searches_; // searches of the register interface
    std::uint16_t next_search_ = 1;
};

} // namespace pc
