// Files that a run writes in place of whatever stands at their name: the
// carried files, "uxed.txt" and the reply memos.
//
// A failed write, or a run killed in the middle of one, must not leave half
// a file under the file's name, so the new content goes to a temporary file
// beside the name (temp_files.h) and takes the name only once every write
// has gone well, whether a file stood there or not. A symbolic link at the
// name is replaced by the new file, as a rename does, and never written
// through: in a folder that others can write, it could point anywhere. A
// device at the name is written to, as the user who put it there meant; a
// pipe is refused, since opening it waits for a reader that may never
// come. In a shared folder (shared_folder.h) whatever another user put at
// the name is refused.
#pragma once

#include <span>
#include <string>
#include <sys/types.h>

#include "bag/runtime/dos_file.h"
#include "bag/runtime/file_id.h"
#include "bag/runtime/shared_folder.h"

namespace bag {

// The permission bits that a newly created file gets under the umask.
mode_t new_file_mode();

// The permission bits for a file that replaces the one of status `old`
// (not followed): the old file's, without set-user-ID and set-group-ID,
// when it is a regular file of this process's user; otherwise those of a
// new file, so that a file of another user, or one a link points at,
// lends the new file no bits of its choosing.
mode_t replacing_mode(const struct ::stat& old);

class ReplacedFile {
public:
    ReplacedFile() = default;
    ~ReplacedFile() { discard(); }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // Opens the file at `path` for writing; false, with error() telling
    // why, when it cannot be written (a directory, a pipe, a file without
    // write permission, a directory where no file can be made, another
    // user's entry in a shared folder, which fault() then names). The new
    // file gets the bits that replacing_mode() gives.
    bool open(const std::string& path, Mode mode) { return open(path, mode, {}); }
    // The same, refusing with EPERM a name that stands for one of the
    // `guarded` files (a link at the name is replaced, never written
    // through, so only what stands at the name itself counts).
    bool open(const std::string& path, Mode mode, std::span<const GuardedFile> guarded);
    bool is_open() const { return out_.is_open(); }
    OutFile& out() { return out_; }

    // Closes the file and puts it in place. False, with the old file left
    // as it was, when a write failed or the new file could not take the
    // name.
    bool commit();
    // Drops what was written; the old file stays.
    void discard();

    int error() const { return error_; }
    // Why the name was refused, when it was for what stands there.
    NameFault fault() const { return fault_; }
    // The reason for error(): the fault, or the system's text.
    std::string reason() const;

private:
    bool try_open(Mode mode, std::span<const GuardedFile> guarded);

    std::string path_;
    std::string temp_;   // the new file beside the old, empty when writing through
    bool replaces_ = false; // a regular file stands at the name
    bool new_name_ = false; // nothing stood at the name
    OutFile out_;
    int error_ = 0;
    NameFault fault_ = NameFault::none;
};

} // namespace bag
