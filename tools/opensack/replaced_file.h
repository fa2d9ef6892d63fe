// Files that a run writes in place of whatever stands at their name: the
// carried files and "uxed.txt".
//
// A failed write must not leave half a file where a good one stood, so the
// new content goes to a new file beside the old one and takes its name
// only once every write has gone well. Names that hold no regular file
// (a symbolic link, a device) are written through, as the user who put
// them there meant; a pipe is refused, since opening it waits for a reader
// that may never come.
#pragma once

#include <string>

#include "bag/dos_file.h"

namespace opensack {

class ReplacedFile {
public:
    ReplacedFile() = default;
    ~ReplacedFile() { discard(); }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // Opens the file at `path` for writing; false, with error() telling
    // why, when it cannot be written (a directory, a pipe, a file without
    // write permission, a directory where no file can be made).
    bool open(const std::string& path, bag::Mode mode);
    bool is_open() const { return out_.is_open(); }
    bag::OutFile& out() { return out_; }

    // Closes the file and puts it in place. False, with the old file left
    // as it was, when a write failed or the new file could not take the
    // name.
    bool commit();
    // Drops what was written; the old file stays.
    void discard();

    int error() const { return error_; }

private:
    std::string path_;
    std::string temp_;   // the new file beside the old, empty when writing through
    bool replaces_ = false; // a regular file stands at the name
    bag::OutFile out_;
    int error_ = 0;
};

} // namespace opensack
