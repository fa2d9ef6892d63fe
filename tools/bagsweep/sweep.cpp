// Deleting the files that a mailbag's entries name.
//
// Every line of the file is looked at, from the very first (so an info line
// that begins "FILE/" counts as an entry) up to the first line that is
// "<START OF FILES>": only the first bag's entries are swept. Each line is
// taken whole, as packsack wrote it, so that an entry longer than a DOS
// reader's 79 characters names its own file rather than the one its first
// 79 characters would name, and text inside a long line is never taken
// for an entry or the marker. A line longer than any entry packsack takes
// (bag::kEntryLineLimit) names no file.
//
// Every deletion is an unlink() of a name in the mailbag file's own
// directory: the name is the text after the entry's last separator, so it
// can hold no directory part, and unlink() never removes a directory. A
// name that is the mailbag file (by device and file number, whatever the
// name) is never deleted.
#include "tools/bagsweep/sweep.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/file_id.h"
#include "bag/runtime/host_path.h"
#include "bag/runtime/input_kind.h"
#include "bag/runtime/path.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/run_lock.h"
#include "bag/runtime/shared_folder.h"

namespace bagsweep {

namespace {

// The mailbag file, known by the identities of the file its path names and
// of the name itself (which differ when the path is a link): no deletion
// may remove either, whatever name an entry gives it.
class Protected {
public:
    explicit Protected(const std::string& mailbag_path)
    {
        struct stat st {};
        if (::stat(mailbag_path.c_str(), &st) == 0)
            file_ = bag::file_id(st);
        if (::lstat(mailbag_path.c_str(), &st) == 0)
            name_ = bag::file_id(st);
    }

    // True when deleting `path` would remove the mailbag or its name.
    bool is_mailbag(const std::string& path) const
    {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return false;
        const bag::FileId id = bag::file_id(st);
        return id == file_ || id == name_;
    }

private:
    std::optional<bag::FileId> file_;
    std::optional<bag::FileId> name_;
};

// Deletes the file at `path`; gives why not, or an empty text.
std::string delete_file(const std::string& path, const Protected& mailbag)
{
    if (!bag::is_host_path(path))
        return "no file can have a name that holds a NUL byte";
    if (mailbag.is_mailbag(path))
        return "is the mailbag file, which is never deleted";
    return ::unlink(path.c_str()) == 0 ? std::string() : bag::error_text(errno);
}

void say_not_deleted(const std::string& path, const std::string& why)
{
    bag::say("Was not able to delete " + bag::shown(path) + "\n");
    bag::explain(path, why);
}

// Deletes the file that one entry names and its two companions, the file's
// path with "A" and with "F" appended. Only the file itself is reported
// when it cannot be deleted; companions are often absent.
void sweep_entry(const std::string& dir, const Protected& mailbag, std::string_view entry)
{
    std::string name = bag::path_tail(entry);
    if (name.empty()) {
        // An entry without a file name names no file. Its path would be the
        // directory itself and its companions the files "A" and "F", which
        // no entry named: report it and delete nothing.
        say_not_deleted(dir, "the entry names no file");
        return;
    }
    std::string path = dir + name;
    // The mailbag file is only read by the sweep, never deleted, even when
    // one of its own entries or companions names it.
    if (const std::string why = delete_file(path, mailbag); !why.empty())
        say_not_deleted(path, why);
    delete_file(path + "A", mailbag);
    delete_file(path + "F", mailbag);
}

// Reads the next line whole, its line end included: the text of a line
// longer than bag::kEntryLineLimit is kept only that far, the rest is read
// and dropped. False when nothing was left to read.
bool read_whole_line(bag::InFile& in, std::string& line)
{
    line.clear();
    std::string piece;
    while (in.read_line(piece, bag::kEnvelopeLineLimit)) {
        if (line.size() <= bag::kEntryLineLimit)
            line += piece;
        if (piece.ends_with('\n'))
            break;
    }
    return !line.empty();
}

} // namespace

int sweep(const std::string& mailbag_path)
{
    std::string dir = bag::command_path_dir(mailbag_path);
    const std::string what = "Couldn't open mailbag file: " + bag::shown(mailbag_path);
    if (bag::is_refused_input(mailbag_path)) {
        bag::say(what + " (" + std::string(bag::kNotFileOrPipe) + ")\n");
        bag::explain(mailbag_path, bag::kNotFileOrPipe);
        return 1;
    }
    if (const bag::NameFault fault = bag::read_fault(mailbag_path); fault != bag::NameFault::none) {
        bag::say(what + bag::fault_note(fault) + "\n");
        bag::explain(mailbag_path, bag::fault_reason(fault));
        return 1;
    }
    // A packsack run that appends to the mailbag is waited for, so that the
    // sweep sees its bag whole or not at all.
    bag::RunLock lock;
    if (lock.acquire(mailbag_path, bag::LockKind::shared, false) == bag::LockResult::busy) {
        bag::say(what + " (in use by another run; gave up waiting)\n");
        bag::explain(mailbag_path, bag::kInUseReason);
        return 1;
    }
    const Protected mailbag(mailbag_path);
    bag::InFile in(mailbag_path, bag::Mode::text);
    if (!in.is_open()) {
        bag::say(what + "\n");
        bag::explain(mailbag_path, bag::error_text(in.error()));
        return 1;
    }
    std::string line;
    while (read_whole_line(in, line)) {
        std::string_view text = bag::line_text(line);
        if (text == bag::kStartOfFiles)
            return 0;
        if (bag::is_entry(text) && text.size() <= bag::kEntryLineLimit)
            sweep_entry(dir, mailbag, text);
    }
    if (in.failed()) {
        // The entries after the failure were never seen: say so rather than
        // end as if the sweep were complete.
        bag::say("Couldn't read mailbag file: " + bag::shown(mailbag_path) + " (" + bag::error_text(in.error()) +
                 ")\n");
        bag::explain(mailbag_path, bag::error_text(in.error()));
        return 1;
    }
    return 0;
}

} // namespace bagsweep
