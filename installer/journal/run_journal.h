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
//   D drive FOLDER DEVICE INODE
//                         the drive's host folder (real path) and what
//                         tells it from another folder of that name, before
//                         any line that names the drive
//   A drive PATH          nothing stood there: what the run puts there goes
//   R drive PATH MODE UID GID
//                         a directory stood there
//   F drive PATH MODE UID GID SIZE INODE MSEC MNSEC CSEC CNSEC BACKUP
//                         a file stood there; BACKUP is its copy or second
//                         name beside the journal, INODE and the change time
//                         tell whether it is still the one that stood there
//   L drive PATH TARGET   a link stood there
//   K drive PATH          an entry stood there that is kept as it is
//   V drive PATH          a work folder of the run's own, which goes whole
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

struct JournalRecord {
    enum class Type : char {
        drive = 'D', absent = 'A', directory = 'R', file = 'F', link = 'L', kept = 'K', work = 'V'
    };
    Type type = Type::absent;
    char drive = 'C';
    std::vector<std::string> names; // the path below the drive's folder
    std::string text;               // drive: the folder; file: the backup; link: the target
    unsigned mode = 0;
    std::uint32_t uid = 0, gid = 0;
    std::uint64_t size = 0, device = 0, inode = 0; // device: of a drive's folder only
    std::int64_t mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
};

// The key of an entry in the maps that an undo and a run keep of the
// lines: the drive letter, then the first `count` of `names`, each after a
// '/' ("C/MAIL/README.TXT").
std::string PathKey(char drive, const std::vector<std::string>& names, std::size_t count = SIZE_MAX);

// The first line of every journal.
inline constexpr std::string_view kJournalHeader = "officemail installation journal 2\n";

// The names of the files beside the journal that keep what stood under a
// name ("b1", "b2", ...), and of the work folders the run makes in a drive's
// folder, which DOS never lists (".k7work-<process>-<number>").
inline constexpr std::string_view kWorkFolderPrefix = ".k7work-";
std::string BackupName(int number);
bool IsBackupName(std::string_view name);
std::string WorkFolderName(long process, int number);
bool IsWorkFolderName(std::string_view name);

// One record as its line, with the line end.
std::string FormatRecord(const JournalRecord& record);
// The record of one line without its line end; nothing for a line that
// does not read as one.
std::optional<JournalRecord> ParseRecord(std::string_view line);
// The records of a journal's whole text: the lines after the header up to
// the first one that is cut short or does not read (a crash while a line
// was written leaves such a line, and nothing after it). Nothing when the
// header is not there (a journal of an earlier form is not read).
std::vector<JournalRecord> ParseJournal(std::string_view text);

} // namespace installer
