// A mailbag read bag by bag for export: each bag's envelope lines and the
// carried files of its files section go into the work folder, so that its
// messages can then be built from files (a message's files come after all
// the bag's envelope lines). Damage is told as opensack tells it, and the
// rest of the bag is read all the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bag/codec/decode.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "tools/bagmail/work_dir.h"

namespace bagmail {

// The longest envelope line that an export keeps whole (as long as the
// longest line of entries that packsack takes); a longer one is cut there,
// so that a message's lines stay in bounded memory.
inline constexpr std::size_t kMaxKeptLine = bag::kEntryLineLimit;

// One file section as it was decoded.
struct Section {
    std::string name;          // the carried file's name, from the header line
    std::string record_type;   // the text after "<RECORD="
    std::string path;          // its bytes, in the work folder
    std::string digest;        // SHA-256 of its bytes, in hexadecimal
    std::int64_t size = 0;
};

struct ReadBag {
    int number = 0;            // counted from 1
    std::string info;          // the info line, without its line end
    std::string envelope_path; // its envelope lines, one to a line (LF)
    std::vector<Section> sections;   // the whole ones, in order
};

class BagReader {
public:
    BagReader(bag::InFile& in, const WorkDir& work, int offset, bag::CodecPath codec);

    // Reads the next bag; false when the mailbag holds no more. Damage
    // (a bag or a section cut short, a damaged data line, a file that
    // could not be written to the work folder) is reported and sets
    // damaged().
    bool next(ReadBag& out);
    bool damaged() const { return damaged_; }

private:
    enum class Reached { part_end, next_bag, end_of_file };

    Reached read_envelopes(ReadBag& out);
    Reached read_files(ReadBag& out);
    void on_line(std::string_view line, ReadBag& out);
    void open_section(ReadBag& out);
    void end_section(bool whole, ReadBag& out);
    void report(const std::string& text);

    bag::InFile& in_;
    const WorkDir& work_;
    bag::SectionDecoder decoder_;
    int bags_ = 0;
    bool pending_start_ = false;   // a "<START OF BAG>" has been read already
    bool damaged_ = false;
    // The section being read.
    enum class State { none, header, data } state_ = State::none;
    Section section_;
    bag::OutFile out_;
    std::string scratch_;
    std::size_t files_ = 0;
};

} // namespace bagmail
