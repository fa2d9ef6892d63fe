/*
 * Checks file reading and writing in text and binary mode on real files in a temporary directory.
 * Text reading turns CR LF into LF, keeps a lone CR and stops at Ctrl-Z; text writing puts a CR in
 * front of each LF. Output is closed before the file is read back, since written data may still be
 * buffered until then. Write errors are provoked with /dev/full, so those tests need a system that
 * has this device.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "bag/runtime/dos_file.h"
#include "test_support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

std::vector<std::string> lines_of(const std::string& bytes, std::size_t limit)
{
    TempDir dir;
    write_file(dir / "in", bytes);
    bag::InFile in(dir / "in", bag::Mode::text);
    EXPECT_TRUE(in.is_open());
    std::vector<std::string> lines;
    std::string line;
    while (in.read_line(line, limit))
        lines.push_back(line);
    return lines;
}

struct LineCase {
    std::string bytes;
    // Counts the characters in front of the line end, so abc and its LF fit a limit of 3.
    std::size_t limit;
    std::vector<std::string> lines;
};

// GoogleTest finds this function by argument lookup, so it must stay in the namespace of LineCase.
// PrintToString shows CR and Ctrl-Z as escapes in a failure message.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.bytes) << " limit " << c.limit;
}

class BoundedLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(BoundedLines, ComeAsTheReadersNeedThem)
{
    EXPECT_EQ(lines_of(GetParam().bytes, GetParam().limit), GetParam().lines);
}

// With limit 3, abcdefg CR LF comes as abc, def and g; only the piece that reaches the line end
// carries the LF. A Ctrl-Z at the start of a line adds no empty line.
INSTANTIATE_TEST_SUITE_P(Cases, BoundedLines, ::testing::Values(
    LineCase {"abc\r\ndef\n", 79, {"abc\n", "def\n"}},       // CR LF and LF both end a line
    LineCase {"abc\rdef\r\n", 79, {"abc\rdef\n"}},            // a lone CR is a character
    LineCase {"\r\r\n", 79, {"\r\n"}},
    LineCase {"last", 79, {"last"}},                          // no line end at the end
    LineCase {"a\r", 79, {"a\r"}},
    LineCase {"abc\n", 3, {"abc\n"}},                         // exactly the limit keeps its end
    LineCase {"abcdefg\r\n", 3, {"abc", "def", "g\n"}},       // longer: pieces, each a line
    LineCase {"abcdef", 3, {"abc", "def"}},
    LineCase {"ab\x1a" "cd\r\n", 79, {"ab"}},                 // Ctrl-Z ends the text
    LineCase {"ab\r\n\x1a\r\nmore\r\n", 79, {"ab\n"}},
    LineCase {"\n\n", 79, {"\n", "\n"}},
    LineCase {"", 79, {}}));

TEST(InFile, TextReadJoinsCrLfAcrossTheBufferBoundary)
{
    TempDir dir;
    // Puts the CR in the last byte of the first kReadSize bytes and its LF just behind them. The
    // CR at the very end has no LF to wait for and must still come out.
    std::string bytes(bag::kReadSize - 1, 'x');
    bytes += "\r\ny\r";
    write_file(dir / "in", bytes);

    bag::InFile in(dir / "in", bag::Mode::text);
    // One character longer than the result, since CR LF shrinks to LF, so the read runs into the
    // end of the file and at_end() holds.
    std::string all(bytes.size(), '\0');
    all.resize(in.read(all.data(), all.size()));
    EXPECT_EQ(all, std::string(bag::kReadSize - 1, 'x') + "\ny\r");
    EXPECT_TRUE(in.at_end());
    EXPECT_FALSE(in.failed());
}

TEST(InFile, ByteModeKeepsEverything)
{
    TempDir dir;
    std::string bytes("a\r\nb\x1a\0c", 7);
    write_file(dir / "in", bytes);
    bag::InFile in(dir / "in", bag::Mode::binary);
    std::string all(16, '\0');
    all.resize(in.read(all.data(), all.size()));
    EXPECT_EQ(all, bytes);
}

TEST(InFile, SeeksBackToTheStartAfterCtrlZ)
{
    TempDir dir;
    // The literal is split because c and d are hex digits and would be taken into the escape.
    write_file(dir / "in", "ab\x1a" "cd");
    bag::InFile in(dir / "in", bag::Mode::text);
    std::string line;
    ASSERT_TRUE(in.read_line(line, 79));
    EXPECT_EQ(line, "ab");
    EXPECT_FALSE(in.read_line(line, 79));
    // Going back must also lift the end that Ctrl-Z set, not just move the position, or the next
    // read_line would fail again.
    ASSERT_TRUE(in.seek(0));
    ASSERT_TRUE(in.read_line(line, 79));
    EXPECT_EQ(line, "ab");
}

TEST(InFile, RefusesMissingFilesAndDirectories)
{
    TempDir dir;
    bag::InFile missing(dir / "none", bag::Mode::text);
    EXPECT_FALSE(missing.is_open());
    // On Linux a directory can be opened for reading, so a successful open alone is not enough to
    // accept the name.
    bag::InFile directory(dir.str(), bag::Mode::text);
    EXPECT_FALSE(directory.is_open());
    EXPECT_NE(directory.error(), 0);
}

TEST(OutFile, TextWriteEndsLinesWithCrLfAndAppendKeepsTheOld)
{
    TempDir dir;
    {
        bag::OutFile out(dir / "out", bag::Mode::text, bag::Disposition::truncate);
        out.write("one\ntwo\rthree\n");
        out.put('\n');
        EXPECT_TRUE(out.close());
    }
    {
        bag::OutFile out(dir / "out", bag::Mode::text, bag::Disposition::append);
        // The length counts bytes on disk: 5 for the first line, 11 for the second with its lone
        // CR, and 2 for the empty one.
        EXPECT_EQ(out.length_at_open(), 18);
        out.write("four\n");
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(read_file(dir / "out"), "one\r\ntwo\rthree\r\n\r\nfour\r\n");
}

TEST(OutFile, LargeWritesArriveWhole)
{
    TempDir dir;
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += "line " + std::to_string(i) + "\n";
    bag::OutFile out(dir / "out", bag::Mode::text, bag::Disposition::truncate);
    out.write(text);
    ASSERT_TRUE(out.close());

    bag::InFile in(dir / "out", bag::Mode::text);
    std::string back(text.size() + 10, '\0');
    back.resize(in.read(back.data(), back.size()));
    EXPECT_EQ(back, text);
}

TEST(OutFile, ReplaceLeavesExactlyTheNewContent)
{
    // Written over from the start, the rest of a longer old file cut at
    // close; also when the new content goes through the writer thread.
    TempDir dir;
    // The odd 5 bytes leave a partly filled buffer at the end, which must arrive as well.
    const std::string big(3 * bag::kBufferSize + 5, 'b');
    const std::pair<std::string, std::string> cases[] = {
        {"a much longer old content", "new"}, {"old", "a longer new content"}, {big, "new"},
        {"old", big}, {"", "new"}};
    for (const auto& [old_content, new_content] : cases) {
        write_file(dir / "file", old_content);
        bag::OutFile out(dir / "file", bag::Mode::binary, bag::Disposition::replace);
        out.write(new_content);
        EXPECT_TRUE(out.close());
        EXPECT_EQ(read_file(dir / "file"), new_content) << old_content.size() << " bytes before";
    }
}

TEST(OutFile, ReportsAFullDisk)
{
    bag::OutFile out("/dev/full", bag::Mode::binary, bag::Disposition::append);
    ASSERT_TRUE(out.is_open());
    out.write("data");
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(out.failed());
}

TEST(OutFile, ReportsAFullDiskForWritesOnTheWriterThread)
{
    bag::OutFile out("/dev/full", bag::Mode::binary, bag::Disposition::append);
    ASSERT_TRUE(out.is_open());
    out.write(std::string(4 * bag::kBufferSize, 'x'));
    // flush has to wait for the writer thread, or its error would not be known yet. The error
    // stays set, so close fails too.
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(out.error(), ENOSPC);
    EXPECT_FALSE(out.close());
}

TEST(OutFile, TruncateGoesBackToTheOldLength)
{
    TempDir dir;
    write_file(dir / "bag", "old\r\n");
    bag::OutFile out(dir / "bag", bag::Mode::text, bag::Disposition::append);
    out.write("new part\n");
    // The new part goes to disk first, so that truncate can cut it off and close has nothing left
    // to write behind the old 5 bytes.
    out.flush();
    ASSERT_TRUE(out.truncate(out.length_at_open()));
    out.close();
    EXPECT_EQ(read_file(dir / "bag"), "old\r\n");
}

} // namespace
