// Text between the PC's code page 437 and the UTF-8 of Internet mail.
//
// Bytes below 128 are ASCII (control bytes stay control characters, so a
// text keeps its line ends, tabs and form feeds); bytes from 128 on are the
// characters that the PC shows for them. The way back takes every
// character that has such a byte to it; any other is transliterated (a
// letter loses its accents, typographic quotes and dashes become plain
// ones, ...) or, when nothing fits, becomes '?', and is counted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bagmail {

// Appends the UTF-8 form of PC text.
void append_pc_as_utf8(std::string& out, std::string_view pc);
std::string pc_to_utf8(std::string_view pc);

// UTF-8 into PC text, in chunks that may split a character anywhere.
// Bytes that are no UTF-8 count as a character without a match each.
class PcTextEncoder {
public:
    // `ascii`: only bytes below 128 are taken, so every other character is
    // transliterated (for names that any system shows alike).
    explicit PcTextEncoder(bool ascii = false) : ascii_(ascii) {}

    void feed(std::string_view utf8, std::string& out);
    // Ends the text: a character left incomplete gives '?'.
    void finish(std::string& out);
    // Characters that had no byte of their own.
    std::size_t transliterated() const { return transliterated_; }

private:
    void put(char32_t c, std::string& out);
    void bad_byte(std::string& out);

    bool ascii_;
    char32_t pending_ = 0;   // the character being decoded
    int needed_ = 0;         // continuation bytes still to come
    int length_ = 0;         // bytes of the sequence so far
    std::size_t transliterated_ = 0;
};

// The whole of a short text; `transliterated` grows by the count.
std::string utf8_to_pc(std::string_view utf8, std::size_t& transliterated, bool ascii = false);

} // namespace bagmail
