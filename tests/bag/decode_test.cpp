// The reader's side: groups of a line, tails at the end of a line or alone
// on the next, the end of a section's data, and the closing Ctrl-Z.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bag/codec/decode.h"
#include "codec_fixture.h"
#include "reference_codec.h"

namespace {

using codec_fixture::decode;

// The data group of three bytes at offset 48.
std::string group(unsigned char a, unsigned char b, unsigned char c)
{
    // The four characters come without a closing NUL, so the string needs an explicit length.
    auto g = bag::encode_group({a, b, c}, 48);
    return std::string(g.data(), 4);
}

struct LineCase {
    const char* name;
    std::string line;
    std::string bytes;
    bool tail;
    // Set when the tail is the first character of the line: it has no group of its own there and
    // belongs to the line before. The tail flag is then set as well.
    bool lead_tail;
    // The line stops in something that is neither a whole group nor a tail. The whole groups in
    // front of it still count and are delivered.
    bool malformed;
};

TEST(DecodeLine, GroupsTailsAndMalformedEnds)
{
    // The tail tells how many of the last data group's three bytes count: | all, } one, ~ two, DEL
    // none. It is a tail only where a group could begin, so H|9S is an ordinary group: | less 48
    // is 76, of which the low six bits, 12, are used, giving 60 C2 63.
    const LineCase cases[] = {
        {"whole groups", "HF9SHF9S", "abcabc", false, false, false},
        {"tail after a data group", "HF9S|", "abc", true, false, false},
        {"one byte kept", "HF9SI000}", "abcd", true, false, false},
        {"two bytes kept", "HF80~", "ab", true, false, false},
        {"DEL keeps none", "HF9SHF9S\x7f", "abc", true, false, false},
        {"run keeps its bytes whatever the tail", "{00&}", std::string(10, '\0'), true, false, false},
        {"run and DEL", "{41!\x7f", "AAAAA", true, false, false},
        {"nothing behind the tail is read", "HF9S|HF9S", "abc", true, false, false},
        {"tail alone", "}", "", true, true, false},
        {"DEL alone", "\x7f", "", true, true, false},
        {"empty line", "", "", false, false, false},
        {"tail inside a group is a data character", "H|9S", "`\xc2" "c", false, false, false},
        {"line ends inside a group", "HF9SHF", "abc", false, false, true},
        {"trailing blank", "HF9S ", "abc", false, false, true},
        {"only a broken group", "{0", "", false, false, true},
    };
    bag::LineDecoder decoder(48, codec_fixture::tested_path());
    for (const LineCase& c : cases) {
        // The buffer cannot be sized at three bytes for four characters, because a run group gives
        // far more: {00& alone stands for ten.
        std::vector<unsigned char> out(bag::max_line_bytes(c.line.size()));
        const bag::DecodedLine d = decoder.decode_line(c.line, out.data());
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(d.size)), c.bytes) << c.name;
        EXPECT_EQ(d.tail, c.tail) << c.name;
        EXPECT_EQ(d.lead_tail, c.lead_tail) << c.name;
        EXPECT_EQ(d.malformed, c.malformed) << c.name;
    }
}

// Encodes each file as binary, splits the result into lines and decodes them. The lengths reach
// the tails |, } and ~, a run of 96, the longest one group holds, and 97, which spills one byte
// into a data group.
TEST(SectionDecoder, WorkedExamplesComeBack)
{
    const std::string files[] = {
        "", "abc", "abcd", "ab", std::string(4, 'A'), std::string(10, '\0'),
        std::string(96, '\0'), std::string(97, '\0'), "BAAAAAA", std::string(200, '\0')};
    for (const std::string& file : files) {
        for (int offset : {41, 48}) {
            const auto lines = reference::split_lines(codec_fixture::encode(file, 2, offset));
            EXPECT_EQ(decode(lines, "TYPE2", offset), file) << file.size() << " bytes";
        }
    }
}

TEST(SectionDecoder, TailAloneOnTheNextLineAppliesToTheLineBefore)
{
    const std::string line(64, '0');   // 16 data groups of zero bytes: 48 bytes
    // Fifteen data groups, 45 bytes, then a run: ! is 33, less 28 makes five bytes of 41 hex.
    const std::string run_line = std::string(60, '0') + "{41!";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::size_t size;
    };
    // The lone tail trims only the last data group of the line directly before it: with } 48 bytes
    // become 45 + 1, and of two full lines the first stays at 48. A run has no partial form, so
    // its five bytes survive.
    const Case cases[] = {
        {"whole", {line, "|"}, 48},
        {"one byte", {line, "}"}, 46},
        {"two bytes", {line, "~"}, 47},
        {"none", {line, "\x7f"}, 45},
        {"run written once", {run_line, "|"}, 45 + 5},
        {"run keeps its bytes before a short tail", {run_line, "}"}, 45 + 5},
        {"two lines", {line, line, "}"}, 48 + 46},
        {"tail alone as the only line", {"|"}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.lines, "TYPE2", 48).size(), c.size) << c.name;
}

TEST(SectionDecoder, DataEndAtTailOrEmptyLine)
{
    bag::SectionDecoder decoder(48, std::nullopt, codec_fixture::tested_path());
    decoder.start("TYPE2");
    std::string out;
    // The result is true once the section's data has ended; false does not mean that bytes were
    // put out.
    EXPECT_FALSE(decoder.feed("HF9S", out));
    EXPECT_EQ(out, "") << "the last group of a line is held back";
    EXPECT_FALSE(decoder.feed("HF9S", out));
    EXPECT_EQ(out, "abc");
    EXPECT_TRUE(decoder.feed("", out)) << "an empty line ends the data";
    EXPECT_EQ(out, "abcabc");

    // A new section needs start() to reset the decoder, but out belongs to the caller and is only
    // appended to, so it is cleared separately.
    decoder.start("TYPE2");
    out.clear();
    EXPECT_FALSE(decoder.feed("HF9S", out));
    EXPECT_TRUE(decoder.feed("HF", out)) << "a line that stands for no bytes ends the data";
    EXPECT_EQ(out, "abc");
    EXPECT_TRUE(decoder.malformed());

    decoder.start("TYPE2");
    out.clear();
    EXPECT_FALSE(decoder.feed("HF9SHF9S", out));
    // No tail has arrived, so the last group still waits in the decoder; cut_short passes it on
    // whole.
    decoder.cut_short(out);
    EXPECT_EQ(out, "abcabc") << "a section cut short keeps its held bytes";
    EXPECT_FALSE(decoder.malformed()) << "start() clears the mark";
}

// Of the types here only TYPE1 gets a Ctrl-Z, and only when a tail or an empty line ended the
// data. In the case of no second one, ~ keeps z and 1A and drops the 0, so the last byte is Ctrl-Z
// already.
TEST(SectionDecoder, ClosingCtrlZForTextSectionsOnly)
{
    struct Case {
        const char* name;
        std::string type;
        std::vector<std::string> lines;
        std::string bytes;
    };
    // "HF9S" is "abc".
    const Case cases[] = {
        {"added after the last byte", "TYPE1", {"HF9S|"}, "abc\x1a"},
        {"added when the tail is alone", "TYPE1", {std::string(64, '0'), "}"}, std::string(46, '\0') + "\x1a"},
        {"an empty text gets one", "TYPE1", {"|"}, "\x1a"},
        {"not added twice", "TYPE1", {group('z', 0x1a, 0) + "~"}, "z\x1a"},
        {"added after an empty line", "TYPE1", {"HF9S", ""}, "abc\x1a"},
        {"text rules without Ctrl-Z", "TYPE12", {"HF9S|"}, "abc"},
        {"binary", "TYPE2", {"HF9S|"}, "abc"},
        {"type 3", "TYPE3", {"HF9S|"}, "abc"},
        {"a cut short section gets none", "TYPE1", {"HF9SHF9S"}, "abcabc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.lines, c.type, 48), c.bytes) << c.name;
}

TEST(SectionDecoder, TextRulesWorkPerDataLine)
{
    // Each line's bytes form one chunk for the translation and the CR rule.
    // 0D 0D 0D and 0D 0D 0A make two groups; as one line the CR rule keeps
    // one CR of the five, across two lines the chunk boundary keeps two.
    const std::string crs = group('\r', '\r', '\r');
    const std::string crlf = group('\r', '\r', '\n');
    EXPECT_EQ(decode({crs + crlf + "|"}, "TYPE1", 48), "\r\n\x1a");
    EXPECT_EQ(decode({crs, crlf + "|"}, "TYPE1", 48), "\r\r\n\x1a");

    // A table that maps 'q' to 0 cuts the chunk of its line only.
    const auto table = codec_fixture::table_with({{'q', 0}, {'a', 'A'}});
    const std::string aqa = group('a', 'q', 'a');
    // The first line stops at its first q, which loses its second group too; the next line starts
    // afresh and adds another A. With the last chunk cut, neither this result nor the next one has
    // a closing Ctrl-Z.
    EXPECT_EQ(decode({aqa + aqa, aqa + "|"}, "TYPE1", 48, table), "AA");
    EXPECT_EQ(decode({group('a', 'a', 'a'), aqa + "|"}, "TYPE1", 48, table), "AAAA");
    // Binary sections are never translated.
    EXPECT_EQ(decode({aqa + "|"}, "TYPE2", 48, table), "aqa");
}

} // namespace
