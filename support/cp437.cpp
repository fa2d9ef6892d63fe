// Glyph table of code page 437 and the UTF-8 conversions built on it.
#include "support/cp437.h"

namespace support {

namespace {

// Glyphs of bytes 1 to 31, then 127 to 255 (bytes 32 to 126 are ASCII).
constexpr char32_t kLowGlyphs[] =
    U"\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
    U"\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC";
// Index 0 is byte 127 and index 128 is byte 255, so lookups subtract 127.
constexpr char32_t kHighGlyphs[] =
    U"\u2302"
    U"\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5"
    U"\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7\u0192"
    U"\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB"
    U"\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510"
    U"\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C\u2567"
    U"\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C\u2590\u2580"
    U"\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229"
    U"\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0";

// 31 glyphs plus the literal's terminating zero; a dropped or doubled glyph would shift every
// later byte.
static_assert(sizeof kLowGlyphs / sizeof kLowGlyphs[0] == 32);
// 129 glyphs for bytes 127 to 255, plus the terminating zero.
static_assert(sizeof kHighGlyphs / sizeof kHighGlyphs[0] == 130);

} // namespace

// The tables leave out the ASCII range, which is its own glyph, and byte 0, which has no table
// entry and shows as a blank.
char32_t cp437_glyph(std::uint8_t b)
{
    if (b == 0)
        return U' ';
    if (b < 32)
        return kLowGlyphs[b - 1];
    if (b < 127)
        return b;
    return kHighGlyphs[b - 127];
}

// Inverts cp437_glyph by searching it. The ASCII test comes first, so a space gives byte 32 and
// not byte 0, which shows the same blank. U+00E9 is found at byte 130.
std::optional<std::uint8_t> cp437_from_unicode(char32_t c)
{
    if (c >= 32 && c < 127)
        return static_cast<std::uint8_t>(c);
    if (c == 0)
        return std::uint8_t{0};
    // Bytes 32 to 126 are skipped because the first test has already answered for them. No glyph
    // in the tables is below U+0020, so control characters fall through to the check after the
    // loop.
    for (int b = 1; b < 256; ++b) {
        if ((b < 32 || b >= 127) && cp437_glyph(static_cast<std::uint8_t>(b)) == c)
            return static_cast<std::uint8_t>(b);
    }
    // Control characters typed as such keep their byte.
    if (c < 32)
        return static_cast<std::uint8_t>(c);
    return std::nullopt;
}

// The lead byte's high bits give the length, and each following byte carries six bits: U+00E9
// becomes C3h A9h. The value is not checked, so the caller must pass a valid code point.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The lead byte sets how many continuation bytes follow, and one bad sequence rejects the whole
// text. Empty text gives an empty string, not nullopt.
std::optional<std::u32string> decode_utf8(std::string_view text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            // A continuation byte with no lead byte before it, or a byte from F8h up, cannot start
            // a character.
            return std::nullopt;
        }
        // Keeps the loop below inside the text: a lone C3h at the end needs index 1 of a one-byte
        // text and is refused.
        if (i + static_cast<std::size_t>(extra) >= text.size())
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            auto n = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80)
                return std::nullopt;
            // E2h 98h BAh builds up as 2h, 98h, 263Ah.
            c = (c << 6) | (n & 0x3F);
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Not fully reversible: byte 0 turns into a space, which utf8_to_cp437 maps to byte 32. A byte can
// grow to three in the output.
std::string cp437_to_utf8(std::string_view bytes)
{
    std::string out;
    for (char b : bytes)
        append_utf8(out, cp437_glyph(static_cast<std::uint8_t>(b)));
    return out;
}

std::optional<std::string> utf8_to_cp437(std::string_view text)
{
    auto chars = decode_utf8(text);
    if (!chars)
        return std::nullopt;
    std::string out;
    for (char32_t c : *chars) {
        auto b = cp437_from_unicode(c);
        // One character without a PC byte fails the whole conversion, so a caller never receives a
        // shortened or altered name.
        if (!b)
            return std::nullopt;
        out.push_back(static_cast<char>(*b));
    }
    return out;
}

} // namespace support
