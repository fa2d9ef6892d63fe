// The envelope section of a bag: the envelope list copied line by line
// through the translation table, in bounded memory whatever the length of
// its lines.
#pragma once

#include <optional>
#include <string>

#include "bag/dos_file.h"
#include "bag/xlate.h"
#include "entry_queue.h"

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
// an EntryQueue; one longer than the limit below is refused rather than
// held in memory.
CopyResult copy_envelopes(bag::InFile& list, const std::string& list_path, const CopyTargets& to,
                          const std::optional<bag::XlateTable>& table);

// The longest entry that a bag carries: no host path is longer.
inline constexpr std::size_t kEntryLimit = 4096;

} // namespace packsack
