// Files that a run writes in place of whatever stands at their name: the
// carried files, "uxed.txt" and the reply memos.
//
// A failed write must not leave half a file where a good one stood, so the
// new content goes to a temporary file beside the old one (temp_files.h)
// and takes its name only once every write has gone well. Where no file
// stands, the new one is made at its name at once and removed again when a
// write fails. A symbolic link
// at the name is replaced by the new file, as a rename does, and never
// written through: in a folder that others can write, it could point
// anywhere. A device at the name is written to, as the user who put it
// there meant; a pipe is refused, since opening it waits for a reader that
// may never come.
#pragma once

#include <span>
#include <string>
#include <sys/types.h>

#include "bag/runtime/dos_file.h"
#include "bag/runtime/file_id.h"

namespace bag {

// The permission bits that a newly created file gets under the umask.
mode_t new_file_mode();

class ReplacedFile {
public:
    ReplacedFile() = default;
    ~ReplacedFile() { discard(); }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // Opens the file at `path` for writing; false, with error() telling
    // why, when it cannot be written (a directory, a pipe, a file without
    // write permission, a directory where no file can be made). The new
    // file gets the old one's permission bits without set-user-ID and
    // set-group-ID, or the usual ones for a new file.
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

private:
    enum class Opened { yes, no, name_taken };
    Opened try_open(Mode mode, std::span<const GuardedFile> guarded);

    std::string path_;
    std::string temp_;   // the new file beside the old, empty when writing through
    bool replaces_ = false; // a regular file stands at the name
    bool direct_ = false;   // made at its name, where nothing stood
    OutFile out_;
    int error_ = 0;
};

} // namespace bag
