// The file sections of a bag: one per entry whose file can be opened,
// either copied from a fragment or encoded afresh.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "bag/codec/codec_path.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/file_id.h"
#include "bag/runtime/xlate.h"

namespace packsack {

struct SectionSettings {
    std::string list_dir;                    // where carried files are looked for
    std::string bag_path;                    // the mailbag being written, never carried
    int offset = 0;
    const std::optional<bag::XlateTable>* table = nullptr;
    bag::CodecPath codec;                    // the kernels that encode
};

// Writes the file sections of one bag, one entry at a time. One file
// stream serves every entry, so that a bag of many sections reads them all
// through the same buffer.
class SectionWriter {
public:
    explicit SectionWriter(SectionSettings settings) : settings_(std::move(settings)) {}

    // Writes the section for one entry to the bag, or, when the entry's
    // file cannot be opened, says so and writes nothing. Only a regular
    // file is carried: a device may never end and a pipe may never open.
    // Gives false, after saying so, when the file could not be read to its
    // end (a read error, or a file that shrank while it was read): the
    // section in the bag is then incomplete.
    bool write(bag::OutFile& bag, const std::string& entry);

private:
    // Why the file at `path` may not be carried, or an empty text.
    std::string why_not_carried(const std::string& path) const;

    SectionSettings settings_;
    bag::GuardedFile bag_file_ {settings_.bag_path};
    bag::InFile file_;
};

} // namespace packsack
