// The writer's side: data lines, run groups, tails and 96-byte blocks, on the
// worked examples and on the cases where block boundaries and text reads
// decide what is written.
#include <gtest/gtest.h>

#include <string>

#include "bag/codec/encode.h"
#include "codec_fixture.h"
#include "test_support.h"

namespace {

using codec_fixture::encode;

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// n distinct-looking bytes that never form runs.
std::string no_runs(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>('a' + i % 23));
    return s;
}

struct Example {
    const char* name;
    std::string file;
    std::string data;
};

TEST(EncodeFile, WorkedExamples)
{
    const Example examples[] = {
        {"empty file", "", "|\r\n"},
        {"three bytes", bytes({0x61, 0x62, 0x63}), "HF9S|\r\n"},
        {"four bytes", bytes({0x61, 0x62, 0x63, 0x64}), "HF9SI000}\r\n"},
        {"two bytes", bytes({0x61, 0x62}), "HF80~\r\n"},
        {"four equal bytes", std::string(4, 'A'), "@D51@@00}\r\n"},
        {"five equal bytes", std::string(5, 'A'), "{41!|\r\n"},
        {"ten zero bytes", std::string(10, '\0'), "{00&|\r\n"},
        {"96 zero bytes", std::string(96, '\0'), "{00||\r\n"},
        {"97 zero bytes", std::string(97, '\0'), "{00|0000}\r\n"},
        {"run starting inside a group", bytes({0x42, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41}),
         "@T51@D51@@00}\r\n"},
    };
    for (const Example& e : examples)
        EXPECT_EQ(encode(e.file, 2, 48), e.data) << e.name;
}

TEST(EncodeFile, KeyOffsetShiftsTheDataCharactersOnly)
{
    // Offset 41 comes from a key whose codes add up to 65.
    EXPECT_EQ(encode(bytes({0x61, 0x62, 0x63, 0x64}), 2, 41), "A?2LB)))}\r\n");
    EXPECT_EQ(encode(std::string(10, '\0'), 2, 41), "{00&|\r\n");
}

TEST(EncodeFile, FullLastLineGetsTheTailAloneOnTheNextLine)
{
    // 16 groups fill a line: 48 bytes, or 45 + one byte, 45 + two bytes, or
    // 15 data groups and a run group.
    const std::string line45 = encode(no_runs(45), 2, 48).substr(0, 60);
    struct Case {
        std::string file;
        std::string last_line;
        std::string tail_line;
    };
    const Case cases[] = {
        {no_runs(48), "", "|"},
        {no_runs(46), "", "}"},
        {no_runs(47), "", "~"},
        {no_runs(45) + std::string(10, 'x'), "{78&", "|"},
    };
    for (const Case& c : cases) {
        const std::string data = encode(c.file, 2, 48);
        ASSERT_EQ(data.size(), 64u + 2 + 1 + 2) << data;
        EXPECT_EQ(data.substr(0, 60), line45);
        if (!c.last_line.empty()) {
            EXPECT_EQ(data.substr(60, 4), c.last_line);
        }
        EXPECT_EQ(data.substr(64), "\r\n" + c.tail_line + "\r\n");
    }
}

TEST(EncodeFile, LinesHold64CharactersAcrossBlocks)
{
    const std::string data = encode(no_runs(1000), 2, 48);
    std::size_t start = 0;
    int full = 0;
    for (std::size_t end; (end = data.find("\r\n", start)) != std::string::npos; start = end + 2) {
        if (end - start == 64)
            ++full;
        else
            EXPECT_EQ(data.substr(end + 2), "") << "only the last line is short";
    }
    EXPECT_EQ(full, 1000 / 48);
}

TEST(EncodeFile, RunsAreSplitAtBlockBoundaries)
{
    const Example examples[] = {
        // 100 zeros: the first block ends after 96 of them; the 4 left over
        // are data groups.
        {"run across one boundary", std::string(100, '\0'), "{00|00000000}\r\n"},
        // 200 zeros: 96, 96 and 8.
        {"long run", std::string(200, '\0'), "{00|{00|{00$|\r\n"},
    };
    for (const Example& e : examples)
        EXPECT_EQ(encode(e.file, 2, 48), e.data) << e.name;

    // A run group of 5 shifts the groups so that the first block ends with
    // one byte pending. The next block's first two bytes complete that group,
    // and only then can a run begin: 18 of the 20 'z' make one.
    const std::string data = encode(std::string(5, '\0') + no_runs(91) + std::string(20, 'z'), 2, 48);
    EXPECT_EQ(data.substr(0, 4), "{00!");
    EXPECT_EQ(data.substr(data.size() - 7), "{7A.|\r\n") << data;
}

TEST(EncodeFile, EndOfFileAtTheEndOfABlockEncodesNothingMore)
{
    EXPECT_EQ(encode(std::string(96, '\0'), 2, 48), "{00||\r\n");
    const std::string data = encode(no_runs(192), 2, 48);
    EXPECT_EQ(data.substr(data.size() - 3), "|\r\n");
    EXPECT_EQ(data.size(), 4 * (64 + 2) + 3);
}

TEST(EncodeFile, TextFilesGetCrBeforeLfAndEndAtCtrlZ)
{
    struct Case {
        const char* name;
        std::string file;
        std::string same_as;   // the binary file that gives the same data
    };
    const Case cases[] = {
        {"LF becomes CR LF", "ab\ncd\n", "ab\r\ncd\r\n"},
        {"CR LF stays", "ab\r\ncd\r\n", "ab\r\ncd\r\n"},
        {"CR CR LF stays", "ab\r\r\n", "ab\r\r\n"},
        {"lone CR stays", "a\rb", "a\rb"},
        {"Ctrl-Z ends the text", "abc\x1a" "def", "abc"},
        {"bytes of 128 and more", "\x80\xff\n", "\x80\xff\r\n"},
        {"NUL stays without a table", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.file, 1, 48), encode(c.same_as, 2, 48)) << c.name;
}

TEST(EncodeFile, TextBlocksAre96CharactersAsRead)
{
    // 30 CR LF pairs (60 bytes on disk, 30 characters read) and 100 zeros.
    // The first block holds the 30 LFs and 66 zeros, the second 34 zeros;
    // blocks of 96 bytes on disk would have split the zeros 36 and 64.
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "\r\n";
    text += std::string(100, '\0');
    const std::string data = encode(text, 1, 48);
    EXPECT_EQ(data.substr(82, 10), "{00^{00>|\r") << data;
    // The same bytes as a binary file are read in blocks of 96 bytes.
    EXPECT_NE(encode(text, 2, 48).find("{00@{00\\"), std::string::npos);
}

TEST(EncodeFile, TranslationStopsAtTheFirstNulOfEachBlock)
{
    const auto table = codec_fixture::table_with({{'a', 'A'}, {'q', 0}});
    struct Case {
        const char* name;
        std::string file;
        std::string same_as;
    };
    const Case cases[] = {
        {"translated", "abc\n", "Abc\r\n"},
        {"cut at a byte mapped to 0", "abqcd", "Ab"},
        // A NUL cuts its block of 96; the next block is read from where the
        // file stands, so "zz" follows.
        {"cut at NUL", std::string("ab\0c", 4) + std::string(92, 'x') + "zz", "Abzz"},
        // A block cut to nothing ends the data: the bytes after it are not read.
        {"block cut to nothing", std::string(96, 'q') + "abc", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.file, 1, 48, table), encode(c.same_as, 2, 48)) << c.name;
    // Binary files are never translated.
    EXPECT_EQ(encode("abc", 2, 48, table), encode("abc", 2, 48));
}

TEST(EncodeFile, RunsLongerThan96AreSplit)
{
    // A table that merges bytes can make a text block hold a run of up to
    // 192 equal bytes: CR and LF both become 'x'. 96 LFs make 192 'x'.
    const auto table = codec_fixture::table_with({{'\r', 'x'}, {'\n', 'x'}});
    EXPECT_EQ(encode(std::string(96, '\n'), 1, 48, table), "{78|{78||\r\n");
    EXPECT_EQ(encode(std::string(51, '\n'), 1, 48, table), "{78|{78\"|\r\n");
}

TEST(ReadBlock, ReadsUpToNAndNothingForZeroOrLess)
{
    testing_support::TempDir dir;
    testing_support::write_file(dir / "f", "abcdef");
    bag::InFile in(dir / "f", bag::Mode::binary);
    unsigned char buf[8] = {};
    EXPECT_EQ(bag::read_block(in, buf, 0), 0u);
    EXPECT_EQ(bag::read_block(in, buf, -5), 0u);
    EXPECT_EQ(bag::read_block(in, buf, 4), 4u);
    EXPECT_EQ(bag::read_block(in, buf, 4), 2u);
    EXPECT_EQ(bag::read_block(in, buf, 4), 0u);
}

TEST(FileLength, KeepsThePosition)
{
    testing_support::TempDir dir;
    testing_support::write_file(dir / "f", "a\r\nbcdef");
    bag::InFile in(dir / "f", bag::Mode::text);
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), '\n');
    EXPECT_EQ(bag::file_length(in), 8);
    EXPECT_EQ(in.get(), 'b');
}

} // namespace
