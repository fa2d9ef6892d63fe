// DOS: the critical-error protocol: a diskette drive without a disk, a
// write-protected diskette and a handle whose diskette was taken out each
// call the handler in vector 24h, which retries, fails or aborts.
#include "pc/dos/dos.h"

#include "pc/dos/dos_open_file.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

namespace pc {

namespace {

// The critical error codes (DI of interrupt 24h) and the words of the
// message an aborted one leaves.
struct CriticalCause {
    Error error;
    std::uint8_t code;
    const char* text;
};

constexpr CriticalCause kCriticalCauses[] = {
    {Error::write_protect, 0x00, "write protect error"},
    {Error::drive_not_ready, 0x02, "not ready"},
    {Error::invalid_disk_change, 0x0F, "invalid disk change"},
};

const CriticalCause& critical_cause(Error e)
{
    for (const auto& c : kCriticalCauses) {
        if (c.error == e)
            return c;
    }
    return kCriticalCauses[1];
}

} // namespace

bool Dos::critical_error(char drive, Error error, bool writing)
{
    const CriticalCause& cause = critical_cause(error);
    Regs r;
    // Bits 3 to 5 of AH: fail, retry and ignore are allowed answers.
    r.set_ah(static_cast<std::uint8_t>((writing ? 1 : 0) | 0x38));
    r.set_al(static_cast<std::uint8_t>(drive - 'A'));
    r.di = cause.code;
    pc_.intr(0x24, r);
    switch (r.al()) {
    case 1:
        pc_.poll();
        return true;
    case 2: {
        ProgramExit end;
        end.kind = ProgramExit::Kind::critical_abort;
        end.code = 2;
        end.message = std::string(cause.text) + (writing ? " writing" : " reading") + " drive " + drive + ": aborted";
        throw end;
    }
    default:
        return false;
    }
}

Error Dos::check_writable(const Drive& drive)
{
    if (!drive.read_only)
        return Error::none;
    // A hard drive cannot be write-protected; one marked read-only refuses
    // writes the way a read-only network drive does.
    if (!drive.diskette)
        return Error::access_denied;
    while (drive.read_only) {
        if (!critical_error(drive.letter, Error::write_protect, true))
            return Error::write_protect;
    }
    return Error::none;
}

Error Dos::check_disk(const OpenFile& file, bool writing)
{
    if (file.disk < 0)
        return Error::none;
    const Drive* d = pc_.drives().find(file.drive);
    while (d && d->inserted != file.disk) {
        if (!critical_error(file.drive, Error::invalid_disk_change, writing))
            return Error::invalid_disk_change;
    }
    return Error::none;
}

Result<Location> Dos::locate(std::string_view path, bool wildcards, bool writing)
{
    for (;;) {
        auto loc = pc_.drives().locate(path, wildcards);
        if (loc.error != Error::drive_not_ready)
            return loc;
        char letter = path.size() >= 2 && path[1] == ':' ? path[0] : pc_.drives().current();
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (!critical_error(letter, Error::drive_not_ready, writing))
            return loc;
    }
}

} // namespace pc
