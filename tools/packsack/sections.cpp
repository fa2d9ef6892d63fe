// A file section is either a well-formed fragment copied line by line, or
// a header line, a record line and the encoded data of the file.
#include "tools/packsack/sections.h"

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>

#include "bag/codec/encode.h"
#include "bag/codec/fragment_check.h"
#include "bag/runtime/console.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/host_path.h"
#include "bag/runtime/path.h"
#include "bag/runtime/shared_folder.h"
#include "bag/runtime/stop_signals.h"

namespace packsack {

namespace {

// Reads the whole file as text and tells whether it is a well-formed
// fragment. Lines are read as text, whatever the entry's record type, so
// that a fragment reaches the bag exactly as opensack wrote it.
bool is_fragment(bag::InFile& file)
{
    bag::FragmentCheck check;
    std::string line;
    while (file.read_line(line, bag::kFragmentLineLimit)) {
        if (!check.take(line))
            return false;
    }
    return check.complete() && !file.failed();
}

// Copies a fragment that is_fragment() passed, from its start, checking it
// again on the way: a file changed in between is cut off where it stops
// being a fragment, and the run then fails. A last line without a line end
// gets one, so that it cannot run into the next line of the bag.
bool copy_fragment(bag::OutFile& bag, bag::InFile& file, const std::string& path)
{
    bag::FragmentCheck check;
    std::string line;
    bool line_end = true;
    while (file.read_line(line, bag::kFragmentLineLimit)) {
        if (!check.take(line))
            break;
        bag.write(line);
        line_end = line.back() == '\n';
    }
    if (!check.complete()) {
        // A read that a termination signal ended is no change of the file.
        if (!bag::stop_requested()) {
            bag::say("Packsack error: file '" + bag::shown(path) + "' changed while it was read...\n");
            bag::explain(path, "changed while it was read, and is no longer a fragment");
        }
        return false;
    }
    if (!line_end)
        bag.put('\n');
    return true;
}

// A file that is left out of the bag, and why.
void say_cannot_open(const std::string& path, const std::string& why)
{
    bag::say("Packsack error: can't open file '" + bag::shown(path) + "'...\n");
    bag::explain(path, why);
}

// Checks that the file was read to the end that it had when its section
// began; says why not otherwise.
bool read_whole(bag::InFile& file, const std::string& path, std::int64_t length)
{
    // A termination signal ends the read; the run says so once.
    if (bag::stop_requested())
        return false;
    if (file.failed()) {
        bag::say("Packsack error: can't read file '" + bag::shown(path) + "' (" + bag::error_text(file.error()) +
                 ")...\n");
        bag::explain(path, bag::error_text(file.error()));
        return false;
    }
    if (bag::file_length(file) < length) {
        bag::say("Packsack error: file '" + bag::shown(path) + "' shrank while it was read...\n");
        bag::explain(path, "shrank while it was read");
        return false;
    }
    return true;
}

} // namespace

// A file that a section may carry: a regular file with a host name, other
// than the mailbag that the bag is being appended to (whose copy would
// grow while it is read), and not reached through another user's link in
// a shared folder.
std::string SectionWriter::why_not_carried(const std::string& path) const
{
    struct stat st {};
    if (!bag::is_host_path(path))
        return "no file can have a name that holds a NUL byte";
    if (::stat(path.c_str(), &st) != 0)
        return bag::error_text(errno);
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? bag::error_text(EISDIR) : "not a regular file";
    if (bag_file_.is(bag::file_id(st)))
        return "is the mailbag being written";
    if (const bag::NameFault fault = bag::read_fault(path); fault != bag::NameFault::none)
        return bag::fault_reason(fault);
    return {};
}

bool SectionWriter::write(bag::OutFile& bag, const std::string& entry)
{
    const std::string path = settings_.list_dir + bag::path_tail(entry);
    const int type = bag::record_type(entry);

    // The fragment test reads the file as text. A length that
    // cannot be told is that of no ordinary file.
    bag::InFile& file = file_;
    if (const std::string why = why_not_carried(path); !why.empty()) {
        say_cannot_open(path, why);
        return true;
    }
    if (!file.open(path, bag::Mode::text)) {
        say_cannot_open(path, bag::error_text(file.error()));
        return true;
    }
    const std::int64_t length = bag::file_length(file);
    if (length < 0) {
        file.close();
        say_cannot_open(path, "its length cannot be told");
        return true;
    }
    if (is_fragment(file)) {
        if (!file.seek(0)) {
            file.close();
            say_cannot_open(path, bag::error_text(errno));
            return true;
        }
        const bool copied = copy_fragment(bag, file, path);
        const bool whole = copied && read_whole(file, path, length);
        file.close();
        return whole;
    }

    // Otherwise the file is read again from its start, as text for record
    // type 1 and as bytes for the others.
    if (type == 1) {
        file.seek(0);
    } else if (!file.rewind_as(bag::Mode::binary)) {
        file.close();
        say_cannot_open(path, bag::error_text(errno));
        return true;
    }
    bag.write("<" + entry + ">\n");
    bag.write("<RECORD=TYPE" + std::to_string(type) + ">\n");
    static const std::optional<bag::XlateTable> kNoTable;
    bag::encode_file(bag, file, type, settings_.offset, type == 1 ? *settings_.table : kNoTable,
                     settings_.codec);
    const bool whole = read_whole(file, path, length);
    file.close();
    return whole;
}

} // namespace packsack
