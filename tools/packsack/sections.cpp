// A file section is either a fragment copied line by line, or a header
// line, a record line and the encoded data of the file.
#include "sections.h"

#include "bag/console.h"
#include "bag/encode.h"
#include "bag/envelope.h"
#include "bag/path.h"

namespace packsack {

namespace {

// Copies the rest of a fragment whose first two lines have been read. Lines
// are read as text, whatever the entry's record type, so that the fragment
// reaches the bag exactly as it was written; longer lines come in pieces,
// which leaves them unchanged. A last line without a line end gets one, so
// that it cannot run into the next line of the bag.
void copy_fragment(bag::OutFile& bag, bag::InFile& file, const std::string& first,
                   const std::string& second)
{
    bag.write(first);
    bag.write(second);
    std::string line = second;
    std::string next;
    while (file.read_line(next, bag::kFragmentLineLimit)) {
        bag.write(next);
        line.swap(next);
    }
    if (line.empty() || line.back() != '\n')
        bag.put('\n');
}

void say_cannot_open(const std::string& path)
{
    bag::say("Packsack error: can't open file '" + path + "'...\n");
}

} // namespace

void write_section(bag::OutFile& bag, const std::string& entry, const SectionSettings& settings)
{
    const std::string path = settings.list_dir + bag::path_tail(entry);
    const int type = bag::record_type(entry);

    // The fragment test reads the first two lines as text.
    bag::InFile file(path, bag::Mode::text);
    if (!file.is_open()) {
        say_cannot_open(path);
        return;
    }
    std::string first, second;
    if (file.read_line(first, bag::kFragmentLineLimit) && first.starts_with(bag::kHeaderPrefix) &&
        file.read_line(second, bag::kFragmentLineLimit) &&
        second.starts_with(bag::kFragmentRecordPrefix)) {
        copy_fragment(bag, file, first, second);
        return;
    }

    // Otherwise the file is read again from its start, as text for record
    // type 1 and as bytes for the others.
    if (type == 1) {
        file.seek(0);
    } else if (!file.open(path, bag::Mode::binary)) {
        say_cannot_open(path);
        return;
    }
    bag.write("<" + entry + ">\n");
    bag.write("<RECORD=TYPE" + std::to_string(type) + ">\n");
    static const std::optional<bag::XlateTable> kNoTable;
    bag::encode_file(bag, file, type, settings.offset, type == 1 ? *settings.table : kNoTable);
}

} // namespace packsack
