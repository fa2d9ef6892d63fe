// The vocabulary of mailbag files: marker lines, envelope lines, entries and
// their record types, and the reading limits of the tools.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bag/runtime/dos_file.h"

namespace bag {

// Marker lines: a line is a marker when its text without its line end is
// exactly the marker, no blanks around it, same case.
inline constexpr std::string_view kStartOfBag = "<START OF BAG>";
inline constexpr std::string_view kStartOfEnvelopes = "<START OF ENVELOPES>";
inline constexpr std::string_view kStartOfFiles = "<START OF FILES>";
inline constexpr std::string_view kEndOfBag = "<END OF BAG>";
inline constexpr std::string_view kEndOfMessage = "<END OF MESSAGE>";

// Envelope line prefixes that the tools give meaning to.
inline constexpr std::string_view kEntryPrefix = "FILE/";
inline constexpr std::string_view kBodyPrefix = "FILE/BOD";
inline constexpr std::string_view kSubjectPrefix = "SUBJECT:";
inline constexpr std::string_view kFromPrefix = "FROM:";
inline constexpr std::string_view kToPrefix = "TO:";
inline constexpr std::string_view kCcPrefix = "CC:";
inline constexpr std::string_view kBccPrefix = "BCC:";

// File section lines.
inline constexpr std::string_view kHeaderPrefix = "<FILE/";
inline constexpr std::string_view kRecordPrefix = "<RECORD=";
inline constexpr std::string_view kFragmentRecordPrefix = "<RECORD";

// Line limits of the readers: longer lines are read in pieces, and each
// piece counts as a line.
inline constexpr std::size_t kMarkerLineLimit = 79;   // skip_to_marker, info line
inline constexpr std::size_t kEnvelopeLineLimit = 199; // opensack, replymemo
// packsack's fragment test and copy: a fragment's header and record lines
// may be as long as opensack reads them whole.
inline constexpr std::size_t kFragmentLineLimit = kEnvelopeLineLimit;
// The longest entry whose header line "<entry>" opensack reads whole.
inline constexpr std::size_t kCarriedEntryLimit = kEnvelopeLineLimit - 2;
// The longest line of entries that packsack takes (each entry in it, split
// at '*', held to kCarriedEntryLimit) and bagsweep reads as one: no host
// path is longer.
inline constexpr std::size_t kEntryLineLimit = 4096;

// True when the line, without its line end, is one of the four lines that
// mark the parts of a bag, where a reader ends or begins a part.
bool is_bag_marker(std::string_view line);

// True when a carried file may be written under `name` (a path tail): a
// name that is not empty, not "." or "..", holds no NUL byte and does not
// have the form of the tools' temporary files (temp_files.h).
bool is_carried_name(std::string_view name);

// The line without its line end (a single LF, as text reads give it).
inline std::string_view line_text(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line;
}

// True when the line, without its line end, is exactly the marker.
inline bool line_is(std::string_view line, std::string_view marker)
{
    return line_text(line) == marker;
}

inline bool is_entry(std::string_view line) { return line.starts_with(kEntryPrefix); }

// The record type of an entry, from its first eight characters: 1 for the
// text kinds, 3 for "FILE/FIX", 2 for everything else.
int record_type(std::string_view entry);

// Reads lines of at most 79 characters until one equals the marker with its
// line end; gives true after that line, false when the stream ends first.
bool skip_to_marker(InFile& stream, std::string_view marker);

// Reads the info line that follows "<START OF BAG>": its first 79
// characters go into `line` (line end included when it has one), and the
// rest of a longer line is read past, for it is part of the info line all
// the same, never a marker. False when the stream has ended.
bool read_info_line(InFile& stream, std::string& line);

// The writer's entry list: every entry is kept followed by '*', so an entry
// holding '*' is split there into two (or more) entries, an empty one where
// two '*' meet. Entries come back in the order they were added. The list is
// one text, as compact as the entries themselves, read from the front
// without moving the rest.
class EntryList {
public:
    void add(std::string_view entry);
    bool empty() const { return next_ == text_.size(); }
    std::size_t size() const { return size_; }
    // Removes and gives the first entry. Only call when not empty().
    std::string take();

private:
    std::string text_;        // every entry followed by '*'
    std::size_t next_ = 0;    // where the first entry not yet taken begins
    std::size_t size_ = 0;
};

} // namespace bag
