// Deleting the files that a mailbag's entries name.
//
// Every line of the file is looked at, from the very first (so an info line
// that begins "FILE/" counts as an entry) up to the first line that is
// "<START OF FILES>": only the first bag's entries are swept. Lines are
// read in pieces of at most 79 characters, each piece taken as a line.
//
// Every deletion is an unlink() of a name in the mailbag file's own
// directory: the name is the text after the entry's last separator, so it
// can hold no directory part, and unlink() never removes a directory.
#include "sweep.h"

#include <string_view>
#include <unistd.h>

#include "bag/console.h"
#include "bag/dos_file.h"
#include "bag/envelope.h"
#include "bag/host_path.h"
#include "bag/path.h"

namespace bagsweep {

namespace {

bool delete_file(const std::string& path)
{
    return bag::is_host_path(path) && ::unlink(path.c_str()) == 0;
}

// Deletes the file that one entry names and its two companions, the file's
// path with "A" and with "F" appended. Only the file itself is reported
// when it cannot be deleted; companions are often absent.
void sweep_entry(const std::string& dir, const std::string& mailbag_path,
                 std::string_view entry)
{
    std::string name = bag::path_tail(entry);
    if (name.empty()) {
        // An entry without a file name names no file. Its path would be the
        // directory itself and its companions the files "A" and "F", which
        // no entry named: report it and delete nothing.
        bag::say("Was not able to delete " + dir + "\n");
        return;
    }
    std::string path = dir + name;
    // The mailbag file is only read by the sweep, never deleted, even when
    // one of its own entries names it.
    if (bag::same_file(path, mailbag_path) || !delete_file(path))
        bag::say("Was not able to delete " + path + "\n");
    delete_file(path + "A");
    delete_file(path + "F");
}

} // namespace

int sweep(const std::string& mailbag_path)
{
    std::string dir = bag::command_path_dir(mailbag_path);
    bag::InFile in(mailbag_path, bag::Mode::text);
    if (!in.is_open()) {
        bag::say("Couldn't open mailbag file: " + mailbag_path + "\n");
        return 1;
    }
    std::string line;
    while (in.read_line(line, bag::kMarkerLineLimit)) {
        std::string_view text = bag::line_text(line);
        if (text == bag::kStartOfFiles)
            return 0;
        if (bag::is_entry(text))
            sweep_entry(dir, mailbag_path, text);
    }
    if (in.failed()) {
        // The entries after the failure were never seen: say so rather than
        // end as if the sweep were complete.
        bag::say("Couldn't read mailbag file: " + mailbag_path + " (" +
            bag::error_text(in.error()) + ")\n");
        return 1;
    }
    return 0;
}

} // namespace bagsweep
