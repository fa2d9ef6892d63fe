// Code page 437 text and UTF-8: every byte there and back, and what becomes
// of characters that the PC has no byte for.
#include <gtest/gtest.h>

#include <string>

#include "tools/bagmail/mail_text.h"

namespace {

using bagmail::PcTextEncoder;
using bagmail::pc_to_utf8;
using bagmail::utf8_to_pc;

TEST(MailText, EveryPcByteComesBackFromItsUtf8Form)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::size_t transliterated = 0;
    EXPECT_EQ(utf8_to_pc(pc_to_utf8(all), transliterated), all);
    EXPECT_EQ(transliterated, 0u);
    // Control bytes stay control characters; the others are the PC's glyphs.
    EXPECT_EQ(pc_to_utf8("a\tb\r\n\x1a"), "a\tb\r\n\x1a");
    EXPECT_EQ(pc_to_utf8("\x81\xe1\xc9\xcd\xbb"), "\u00fc\u00df\u2554\u2550\u2557");
}

TEST(MailText, CharactersWithoutAByteAreTransliteratedAndCounted)
{
    struct Case {
        const char* utf8;
        const char* pc;
        std::size_t count;
    };
    const Case cases[] = {
        {"\u201cquoted\u201d \u2018x\u2019", "\"quoted\" 'x'", 4},
        {"a\u2014b \u2026 \u20ac5", "a--b ... EUR5", 3},
        {"\u0141\u00f3d\u017a \u0159", "L\xa2" "dz r", 3},   // \u00f3 has a byte of its own
        {"\u2022 item", "* item", 1},                         // not the bell, whose glyph it is
        {"\ufeffstart", "start", 0},
        {"\u4e2d", "?", 1},
        {"bad \xff\xfe bytes \xe2\x82", "bad ?? bytes ?", 3},
        {"\xc0\x80", "?", 1},                                  // an overlong NUL
    };
    for (const Case& c : cases) {
        std::size_t n = 0;
        EXPECT_EQ(utf8_to_pc(c.utf8, n), c.pc) << c.utf8;
        EXPECT_EQ(n, c.count) << c.utf8;
    }
}

TEST(MailText, ACharacterSplitBetweenChunksIsJoined)
{
    const std::string text = "Gr\u00fc\u00dfe \u2554";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        PcTextEncoder encoder;
        std::string out;
        encoder.feed(text.substr(0, cut), out);
        encoder.feed(text.substr(cut), out);
        encoder.finish(out);
        EXPECT_EQ(out, "Gr\x81\xe1" "e \xc9") << cut;
        EXPECT_EQ(encoder.transliterated(), 0u);
    }
}

TEST(MailText, AsciiFormsDropTheAccents)
{
    std::size_t n = 0;
    EXPECT_EQ(utf8_to_pc("R\u00e9sum\u00e9 \u00dcber", n, true), "Resume Uber");
    EXPECT_EQ(n, 3u);
}

} // namespace
