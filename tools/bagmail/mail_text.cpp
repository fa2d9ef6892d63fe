// Code page 437 text to UTF-8 and back, with transliteration of the
// characters that the PC has no byte for.
#include "tools/bagmail/mail_text.h"

#include <glib.h>

#include "support/cp437.h"

namespace bagmail {

namespace {

// Stand-ins for characters that neither have a byte nor lose only an accent.
struct Stand {
    char32_t c;
    std::string_view text;
};
constexpr Stand kStandIns[] = {
    {U'\u2018', "'"},   {U'\u2019', "'"},   {U'\u201A', "'"},   {U'\u201B', "'"},  {U'\u2032', "'"},
    {U'\u201C', "\""},  {U'\u201D', "\""},  {U'\u201E', "\""},  {U'\u201F', "\""}, {U'\u2033', "\""},
    {U'\u2010', "-"},   {U'\u2011', "-"},   {U'\u2012', "-"},   {U'\u2013', "-"},  {U'\u2014', "--"},
    {U'\u2015', "--"},  {U'\u2212', "-"},   {U'\u2026', "..."}, {U'\u2022', "*"},  {U'\u20AC', "EUR"},
    {U'\u2122', "(TM)"}, {U'\u00A9', "(C)"}, {U'\u00AE', "(R)"}, {U'\u00D7', "x"},  {U'\u2039', "<"},
    {U'\u203A', ">"},   {U'\u00A6', "|"},   {U'\u00B8', ","},   {U'\u00B4', "'"},  {U'\u02DC', "~"},
    {U'\u02C6', "^"},   {U'\u2002', " "},   {U'\u2003', " "},   {U'\u2009', " "},  {U'\u202F', " "},
    {U'\u00AD', ""},    {U'\u200B', ""},    {U'\u200C', ""},    {U'\u200D', ""},   {U'\u2060', ""},
    {U'\u0152', "OE"}, {U'\u0153', "oe"},  {U'\u00D8', "O"},  {U'\u00F8', "o"},
    {U'\u0141', "L"},   {U'\u0142', "l"},   {U'\u0110', "D"},   {U'\u0111', "d"},  {U'\u00DE', "Th"},
    {U'\u00FE', "th"},  {U'\u00D0', "D"},   {U'\u00F0', "d"},   {U'\u0131', "i"},
};

// The PC byte of a character, when it has one that is text: ASCII, or a
// byte from 128 on (the glyphs of the control bytes are not taken, so a
// bullet never becomes a bell).
int pc_byte(char32_t c, bool ascii)
{
    if (c < 128)
        return static_cast<int>(c);
    if (ascii)
        return -1;
    const auto b = support::cp437_from_unicode(c);
    return b && *b >= 128 ? *b : -1;
}

// What stands for a character without a byte: its letters without their
// marks, a stand-in of the table, or '?'.
std::string stand_in(char32_t c, bool ascii)
{
    for (const Stand& s : kStandIns) {
        if (s.c == c)
            return std::string(s.text);
    }
    gunichar parts[G_UNICHAR_MAX_DECOMPOSITION_LENGTH];
    const gsize n = g_unichar_fully_decompose(c, TRUE, parts, G_UNICHAR_MAX_DECOMPOSITION_LENGTH);
    std::string out;
    bool any = false;
    for (gsize i = 0; i < n; ++i) {
        if (parts[i] == c)
            break;
        const int b = pc_byte(parts[i], ascii);
        if (b >= 0) {
            out.push_back(static_cast<char>(b));
            any = true;
        } else if (!g_unichar_ismark(parts[i])) {
            any = false;
            break;
        }
    }
    return any ? out : "?";
}

} // namespace

void append_pc_as_utf8(std::string& out, std::string_view pc)
{
    for (char ch : pc) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 128)
            out.push_back(ch);
        else
            support::append_utf8(out, support::cp437_glyph(b));
    }
}

std::string pc_to_utf8(std::string_view pc)
{
    std::string out;
    out.reserve(pc.size());
    append_pc_as_utf8(out, pc);
    return out;
}

void PcTextEncoder::put(char32_t c, std::string& out)
{
    const int b = pc_byte(c, ascii_);
    if (b >= 0) {
        out.push_back(static_cast<char>(b));
        return;
    }
    // A byte-order mark says nothing about the text.
    if (c == U'\uFEFF')
        return;
    ++transliterated_;
    out += stand_in(c, ascii_);
}

void PcTextEncoder::bad_byte(std::string& out)
{
    ++transliterated_;
    out.push_back('?');
}

void PcTextEncoder::feed(std::string_view utf8, std::string& out)
{
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if (needed_ > 0) {
            if ((b & 0xC0) == 0x80) {
                pending_ = (pending_ << 6) | (b & 0x3F);
                ++length_;
                if (--needed_ == 0) {
                    // Overlong forms, surrogates and values past Unicode are no text.
                    const bool overlong = (length_ == 2 && pending_ < 0x80) ||
                                          (length_ == 3 && pending_ < 0x800) ||
                                          (length_ == 4 && pending_ < 0x10000);
                    if (overlong || pending_ > 0x10FFFF || (pending_ >= 0xD800 && pending_ < 0xE000))
                        bad_byte(out);
                    else
                        put(pending_, out);
                }
                continue;
            }
            needed_ = 0;
            bad_byte(out);
        }
        if (b < 0x80) {
            out.push_back(ch);
        } else if ((b & 0xE0) == 0xC0) {
            pending_ = b & 0x1F;
            needed_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
            pending_ = b & 0x0F;
            needed_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
            pending_ = b & 0x07;
            needed_ = 3;
        } else {
            bad_byte(out);
            continue;
        }
        length_ = 1;
    }
}

void PcTextEncoder::finish(std::string& out)
{
    if (needed_ > 0) {
        needed_ = 0;
        bad_byte(out);
    }
}

std::string utf8_to_pc(std::string_view utf8, std::size_t& transliterated, bool ascii)
{
    PcTextEncoder encoder(ascii);
    std::string out;
    encoder.feed(utf8, out);
    encoder.finish(out);
    transliterated += encoder.transliterated();
    return out;
}

} // namespace bagmail
