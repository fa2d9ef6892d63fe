// Running the real codec on strings for the tests: a carried file's bytes go
// through a file on disk and encode_file exactly as packsack uses them, and
// data lines go through a SectionDecoder exactly as opensack feeds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bag/codec/codec_path.h"
#include "bag/runtime/xlate.h"

namespace codec_fixture {

// The kernels that the tests run unless one names others: the widest this
// processor has, capped by OM_CODEC as a program's are (CMakeLists.txt
// runs the codec's tests once more on each narrower path).
bag::CodecPath tested_path();

// The data lines and tail that encode_file writes into a text-mode bag
// (CR LF line ends) for a file holding `bytes`.
std::string encode(const std::string& bytes, int record_type, int offset,
                   const std::optional<bag::XlateTable>& table = std::nullopt,
                   bag::CodecPath path = tested_path());

// The bytes that a SectionDecoder gives for the lines, fed until one ends
// the data; a section cut short is settled at the end of the lines.
std::string decode(const std::vector<std::string>& lines, std::string_view record_type,
                   int offset, const std::optional<bag::XlateTable>& table = std::nullopt,
                   bag::CodecPath path = tested_path());

// Tables for the tests: every byte to itself, then the changes given as
// pairs "from to".
bag::XlateTable table_with(std::initializer_list<std::pair<unsigned char, unsigned char>> changes);

} // namespace codec_fixture
