// Copying the envelope list piece by piece.
#include "tools/packsack/envelope_copy.h"

#include <algorithm>
#include <sys/stat.h>

#include "bag/runtime/console.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/path.h"
#include "bag/runtime/stop_signals.h"
#include "bag/runtime/temp_files.h"

namespace packsack {

namespace {

// Lines are read in pieces of this many characters: a longer line never
// stands whole in memory.
constexpr std::size_t kPiece = std::size_t {1} << 16;

// The length of a file once everything written to it has reached it; -1
// when it cannot be told.
std::int64_t flushed_length(bag::OutFile& file, const std::string& path)
{
    struct stat st {};
    if (!file.flush() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Takes a file back to a length noted before; the writes after it go to
// the new end, as the file is appended to.
void take_back(bag::OutFile& file, std::int64_t length)
{
    if (length >= 0 && file.flush())
        file.truncate(length);
}

// Why opensack could not read back the sections of the entry line
// `entry` (split at every '*' as the entry list splits it), or an empty
// text: each part that names a file must begin "FILE/", so that its header
// opens a section; fit in a line that opensack reads whole; and not name a
// file that opensack refuses to write because it has the form of a
// temporary file. An empty part, after a '*' that ends the entry or
// between two, is no entry either: its section would name the list's
// folder itself.
std::string unreadable_entry(std::string_view entry)
{
    const std::string no_entry = "AN ENTRY THAT A * SPLITS INTO A PART THAT IS NO ENTRY: ";
    for (std::size_t at = 0; at <= entry.size();) {
        const std::size_t star = std::min(entry.find('*', at), entry.size());
        const std::string_view part = entry.substr(at, star - at);
        at = star + 1;
        if (part.empty())
            return no_entry + std::string(entry);
        if (!bag::is_entry(part))
            return no_entry + std::string(part);
        if (part.size() > bag::kCarriedEntryLimit)
            return "AN ENTRY OF MORE THAN " + std::to_string(bag::kCarriedEntryLimit) + " CHARACTERS";
        if (bag::is_temp_name(bag::path_tail(part)))
            return "AN ENTRY NAMED LIKE A TEMPORARY FILE: " + std::string(part);
    }
    return {};
}

// The message that refuses the list, and the end of the copy it makes;
// the reason on standard error is the message's own, which names the
// fault.
CopyEnd refuse(const std::string& list_path, const std::string& why)
{
    bag::say("\n " + bag::shown(list_path) + " " + bag::shown(why) + " \n");
    bag::explain(list_path, "refused: " + why);
    return CopyEnd::refused;
}

} // namespace

CopyResult copy_envelopes(bag::InFile& list, const std::string& list_path, const CopyTargets& to,
                          const std::optional<bag::XlateTable>& table)
{
    CopyResult result;
    std::string piece;
    std::string entry;
    bool line_start = true;
    bool is_entry = false, is_subject = false;
    bool cut = false;   // the table ended the line in an earlier piece
    std::int64_t bag_mark = -1, log_mark = -1;
    while (list.read_line(piece, kPiece)) {
        if (bag::stop_requested()) {
            result.end = CopyEnd::stopped;
            return result;
        }
        const bool ends = piece.back() == '\n';
        const bool whole = line_start && ends;   // the line in one piece
        if (ends)
            piece.pop_back();
        if (line_start && !ends) {
            // A long line, or a last one without a line end: note where it
            // begins, so that it can be taken back if no line end comes.
            bag_mark = flushed_length(to.bag, to.bag_path);
            log_mark = flushed_length(to.log, to.log_path);
        }
        if (cut) {
            piece.clear();
        } else {
            const std::size_t before = piece.size();
            bag::xlate_apply(table, piece);
            cut = piece.size() < before;
        }
        // A marker among the envelope lines would end the envelope section
        // or the bag there for every reader, losing the lines and files
        // after it.
        if (whole && bag::is_bag_marker(piece)) {
            result.end = refuse(list_path, "HOLDS A LINE THAT IS A BAG MARKER: " + piece);
            return result;
        }
        if (line_start) {
            is_entry = bag::is_entry(piece);
            is_subject = piece.starts_with(bag::kSubjectPrefix);
            entry.clear();
        }
        to.bag.write(piece);
        if (is_subject)
            to.log.write(piece);
        if (is_entry) {
            if (entry.size() + piece.size() > bag::kEntryLineLimit) {
                result.end = refuse(list_path, "HOLDS AN ENTRY OF MORE THAN " + std::to_string(bag::kEntryLineLimit) +
                                                   " CHARACTERS");
                return result;
            }
            entry += piece;
        }
        line_start = ends;
        if (!ends)
            continue;
        to.bag.put('\n');
        if (is_subject)
            to.log.put('\n');
        if (is_entry) {
            if (const std::string why = unreadable_entry(entry); !why.empty()) {
                result.end = refuse(list_path, "HOLDS " + why);
                return result;
            }
            if (!result.entries.add(entry)) {
                result.end = refuse(list_path, "NAMES MORE FILES THAN THERE IS ROOM TO NOTE");
                return result;
            }
        }
        cut = false;
    }
    if (!line_start) {
        take_back(to.bag, bag_mark);
        if (is_subject)
            take_back(to.log, log_mark);
    }
    if (list.failed()) {
        result.end = CopyEnd::read_failed;
    } else if (list.text_after_ctrl_z()) {
        // The lines after it would be lost without a word, and the bag
        // would carry a message cut short.
        bag::say(bag::ctrl_z_before_end(list_path));
        bag::explain(list_path, "holds a Ctrl-Z before its end, where every reader stops");
        result.end = CopyEnd::refused;
    }
    return result;
}

} // namespace packsack
