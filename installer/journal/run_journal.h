// The journal of an installation run: one line for each thing that stood
// on the drives before a step of the run changed it, written and synced
// before that step begins. An undo, whether the run is abandoned or the
// next start finds the journal of a run that was cut off, reads it back
// and puts the drives back as the lines say.
//
// Each line is a type letter, the drive letter and the path below the
// drive's folder ("/" for the folder itself, "/MAIL/README.TXT"), then the
// fields of its type; every field is written with "%XX" for a blank, a
// control byte, a byte above 126 and "%" itself:
//
//   D drive FOLDER        the drive's host folder (real path), before any
//                         line that names the drive
//   A drive PATH          nothing stood there: whatever stands there goes
//   R drive PATH MODE     a directory stood there
//   F drive PATH MODE SIZE INODE SECONDS NANOSECONDS COPY
//                         a file stood there; COPY is its copy beside the
//                         journal, the other fields tell it unchanged
//   L drive PATH TARGET   a link stood there
//   K drive PATH          an entry stood there that is kept as it is
//   W drive PATH          a program may add to the directory: anything
//                         in it that no line names goes
//   T drive PATH          a program may change anything below the
//                         directory: anything below it that no line names
//                         goes
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

struct JournalRecord {
    enum class Type : char {
        drive = 'D', absent = 'A', directory = 'R', file = 'F', link = 'L', kept = 'K', watch = 'W', tree = 'T'
    };
    Type type = Type::absent;
    char drive = 'C';
    std::vector<std::string> names; // the path below the drive's folder
    std::string text;               // drive: the folder; file: the copy; link: the target
    unsigned mode = 0;
    std::uint64_t size = 0, inode = 0;
    std::int64_t mtime_s = 0, mtime_ns = 0;
};

// The first line of every journal.
inline constexpr std::string_view kJournalHeader = "officemail installation journal 1\n";

// One record as its line, with the line end.
std::string FormatRecord(const JournalRecord& record);
// The record of one line without its line end; nothing for a line that
// does not read as one.
std::optional<JournalRecord> ParseRecord(std::string_view line);
// The records of a journal's whole text: the lines after the header up to
// the first one that is cut short or does not read (a crash while a line
// was written leaves such a line, and nothing after it). Nothing when the
// header is not there.
std::vector<JournalRecord> ParseJournal(std::string_view text);

} // namespace installer
