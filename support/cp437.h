// The PC character set (code page 437) and Unicode: the glyph of every byte
// as the display adapter shows it, UTF-8 encoding and decoding, and the
// mapping of host file names (UTF-8) to DOS bytes and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// The Unicode character that the display shows for byte b. Byte 0 shows as
// a blank; bytes 1 to 31 and 127 show their glyphs (smileys, arrows, ...).
char32_t cp437_glyph(std::uint8_t b);
// The byte whose glyph is `c`, if any; ASCII maps to itself.
std::optional<std::uint8_t> cp437_from_unicode(char32_t c);

void append_utf8(std::string& out, char32_t c);
// Decodes `text` as UTF-8; nullopt when it is not well formed.
std::optional<std::u32string> decode_utf8(std::string_view text);

// Bytes of the PC character set shown as UTF-8 (control bytes as glyphs).
std::string cp437_to_utf8(std::string_view bytes);
// UTF-8 text as PC bytes; a character without a PC byte gives nullopt.
std::optional<std::string> utf8_to_cp437(std::string_view text);

} // namespace support
