// The envelope section of a bag: the envelope list copied line by line
// through the translation table, in bounded memory whatever the length of
// its lines.
#pragma once

#include <optional>
#include <string>

#include "bag/runtime/dos_file.h"
#include "bag/runtime/xlate.h"
#include "tools/packsack/entry_queue.h"

namespace packsack {

// The files that the copy writes to, by path as well, so that a line can be
// taken back from them.
struct CopyTargets {
    bag::OutFile& bag;
    const std::string& bag_path;
    bag::OutFile& log;
    const std::string& log_path;
};

enum class CopyEnd {
    whole,         // the list was read to its end
    read_failed,   // reading the list failed
    refused,       // an entry too long, or no room for the entries (said so)
    stopped,       // a termination signal came
};

struct CopyResult {
    EntryQueue entries;
    CopyEnd end = CopyEnd::whole;
};

// Copies the envelope list into the bag, each line through the table, and
// logs its "SUBJECT:" lines. A line is the text before each LF, copied whole
// whatever its length but read in pieces; text after the last LF is no line
// and is taken back out of the bag and the log. Entries are collected in
// an EntryQueue; a line of entries longer than bag::kEntryLineLimit is
// refused rather than held in memory. So is, with a message that says why,
// a list that would make a bag that opensack cannot read back: a line that
// is a bag marker, or an entry whose section opensack could not take in.
CopyResult copy_envelopes(bag::InFile& list, const std::string& list_path, const CopyTargets& to,
                          const std::optional<bag::XlateTable>& table);

} // namespace packsack
