// What DOS keeps for an open handle: the host file or the device, the
// open mode, and the drive and diskette it was opened on.
#pragma once

#include "pc/dos/dos.h"

#include <optional>
#include <unistd.h>

namespace pc {

struct Dos::OpenFile {
    enum class Kind { file, console, nul, aux, prn, emm };
    Kind kind = Kind::file;
    int fd = -1;
    std::uint8_t mode = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    char drive = 'C';
    int disk = -1; // the diskette (index in the drive's list) it was opened on
    fs::path host;
    std::optional<FileTime> pending_time;
    bool written = false;

    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    std::uint8_t access() const { return mode & 7; }
    std::uint8_t share() const { return (mode >> 4) & 7; }
    bool can_read() const { return access() == 0 || access() == 2; }
    bool can_write() const { return access() == 1 || access() == 2; }
};

} // namespace pc
