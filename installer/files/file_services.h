// The installer's file services: CopyFile copies, appends or moves one file
// through DOS handles and a memory buffer; NormalisePath turns a path typed
// or built by the program into a full upper-case DOS path of 8.3 names,
// checks that its drive and directory can be reached, and classifies it.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// Copy modes: bit 0 appends to an existing target, a mode above 1 moves
// (deletes the source once the copy is complete).
inline constexpr int kCopyReplace = 0;
inline constexpr int kCopyAppend = 1;
inline constexpr int kMoveReplace = 2;
inline constexpr int kMoveAppend = 3;

// Copies `source` to `target` as `mode` says. Gives 0 on success, 1 for a
// mode outside 0 to 3, else a DOS error code: that of the failing open,
// create, read, write or close; 5 (access denied) when the target is the
// source itself, in which case no file is touched; 8 when no memory is
// free for the buffer; 39 when the target's disk fills up; for a move,
// that of the delete when the source could not be deleted after a
// complete copy. After a read or write error the partly written target
// stays and the source is never deleted.
int CopyFile(std::string_view source, std::string_view target, int mode);

// What NormalisePath makes of a path.
inline constexpr int kPathInvalid = -1;     // the path is not valid
inline constexpr int kPathNoDrive = 1;      // no such drive, or its diskette cannot be read
inline constexpr int kPathNoDirectory = 2;  // a directory of the path does not exist
inline constexpr int kPathWildcards = 3;    // the name holds "*" or "?" (a directory gives "*.*")

struct NormalisedPath {
    // "D:\DIR\NAME.EXT"; for a directory "D:\DIR\*.*". May be incomplete
    // when err is not 0.
    std::string path;
    int err = 0;
};

// Normalises `path` against the current drive and directories. `defext`
// is the extension given to a last component that has none (a leading "."
// dropped, at most three characters, in lower case). Nothing on the disks
// is created, opened or changed; every test restores the current drive
// and directory.
NormalisedPath NormalisePath(std::string_view path, std::string_view defext = {});

} // namespace installer
