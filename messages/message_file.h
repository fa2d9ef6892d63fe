// The binary message file that the installer reads: two index offsets, then
// for each module an index of (position, length) word pairs followed by its
// texts. All numbers are signed 16-bit little-endian words.
//
// An index at offset X whose first word is W occupies W - 2 bytes; message
// n is stored at byte X + position - 2. The first word is also the position
// of message 1, whose text follows the index directly. A pair with a 0 in it
// is a message that does not exist.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_set.h"

namespace messages {

// Lays out the messages of one or more sources as a message file, module 1
// first. Refuses, naming the line, a duplicate reference and a module whose
// texts cannot all be reached with positive 16-bit positions.
std::string build_message_file(std::vector<SourceMessage> sources);

// A message file taken apart: per module its index offset and index words,
// and the texts of the messages that exist.
struct MessageFile {
    std::array<int, 2> index_offset {};
    std::array<std::vector<std::int16_t>, 2> index {};
    Messages texts;
};

// Reads a message file. Throws CompileError when the bytes are not one.
MessageFile read_message_file(std::string_view bytes);

// Little-endian 16-bit words of a byte string.
std::int16_t word_at(std::string_view bytes, std::size_t offset);
void append_word(std::string& bytes, int value);

} // namespace messages
