// opensack on hostile mailbags: names in headers that would leave the
// envelope file's directory or name no file, lines far longer than any
// limit, NUL bytes, damaged groups, sections and bags that never end, and
// files of junk. Every run must end by itself with the message and status
// that its input calls for, and write nothing outside that directory.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;
using tool_fixture::dos_lines;
using hostile::abc;
using hostile::join;
using hostile::Lines;

// One bag with an envelope line and the given lines as its files section.
std::string bag_of(const Lines& files, const std::string& envelope = "TO: X")
{
    Lines all = {"<START OF BAG>", "INFO", "<START OF ENVELOPES>", envelope, "<START OF FILES>"};
    all.insert(all.end(), files.begin(), files.end());
    all.push_back("<END OF BAG>");
    return dos_lines(all);
}

std::string junk(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string bytes;
    while (bytes.size() < size) {
        const char c = static_cast<char>(rng());
        // No line may make a marker, and no Ctrl-Z may end the text early;
        // every other byte is fair.
        if (c != '<' && c != '\x1a')
            bytes.push_back(c);
    }
    return bytes;
}

struct Case {
    const char* name;
    std::string mailbag;
    std::string output;   // "@/" stands for the envelope file's directory
    int status;
    std::vector<std::pair<std::string, std::string>> files;   // left in that directory
    std::vector<std::string> absent;                           // not made there
    int keep_status = -1;   // in keep-encoded mode, when not `status`
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kLongName(300, 'n');
const std::string kControlName = "a\x01\x1b[31mb\tc\x7f";
const std::string kNulName("ab\0cd", 5);
// A name that every later run would take for a killed run's leftover
// (no process has that number) and delete.
const std::string kTempName = "mailbag-tmp.999999999.abcdef";

std::vector<Case> cases()
{
    return {
        {"names that are no file, or would leave the directory",
         bag_of(join({abc(""), abc("."), abc(".."), abc("/\\:]//"), abc("C:\\..\\..\\x"),
                      abc("../../passwd"), abc("..\\up.txt")})),
         "Failed to open file: @/\nFailed to open file: @/.\nFailed to open file: @/..\n"
         "Failed to open file: @/\n",
         1, {{"x", "abc"}, {"passwd", "abc"}, {"up.txt", "abc"}}, {}},
        // A header is read in pieces of 199 characters like any line: the
        // name is what the first piece holds.
        {"very long names", bag_of(join({abc(kLongName), abc(std::string(5000, 'm'))})), "", 0,
         {{std::string(188, 'n'), "abc"}, {std::string(188, 'm'), "abc"}}, {}},
        {"control characters in a name", bag_of(abc(kControlName)), "", 0, {{kControlName, "abc"}}, {}},
        {"a NUL in a name", bag_of(abc(kNulName)), "Failed to open file: @/ab?cd\n", 1, {},
         {"ab"}},
        {"a name of the form of a temporary file", bag_of(join({abc(kTempName), abc("next.bin")})),
         "Failed to open file: @/" + kTempName + "\n", 1, {{"next.bin", "abc"}}, {kTempName}},
        // The info file lies in the current directory, here the envelope
        // file's: a carried file there would forge the info line.
        {"a name that is the info file's", bag_of(join({abc("uxed.txt"), abc("next.bin")})),
         "Failed to open file: @/uxed.txt\n", 1, {{"uxed.txt", "INFO\r\n"}, {"next.bin", "abc"}}, {}},
        {"lines of thousands of characters",
         bag_of({"<FILE/BIN:long.bin>", "<RECORD=TYPE2>", std::string(5000, 'H'), "HF9S|"},
                "SUBJECT: " + std::string(5000, 's')),
         "Damaged data line in file: @/long.bin\n", 1,
         {{"env.txt", "SUBJECT: " + std::string(5000, 's') + "\r\n"}}, {}, 0},
        {"NUL bytes in envelope and data lines",
         bag_of({"<FILE/BIN:nul.bin>", "<RECORD=TYPE2>", std::string("\0\0\0\0|", 5)},
                std::string("TO: a\0b", 7)),
         "", 0, {{"env.txt", std::string("TO: a\0b\r\n", 9)}, {"nul.bin", "A\x04\x10"}}, {}},
        // Digits are read as the decoder reads them, not checked; a count
        // below 1 stands for one byte.
        {"run groups with non-hex digits or counts below 1",
         bag_of({"<FILE/BIN:runs.bin>", "<RECORD=TYPE2>", "{ZZ&{41\x1b{G!&{42\x80|"}), "", 0,
         {{"runs.bin", std::string(10, 'S') + "A" + std::string(10, '\xf1') + "B"}}, {}},
        {"a data line that stops inside a group",
         bag_of({"<FILE/BIN:cut.bin>", "<RECORD=TYPE2>", "HF9SH", "HF9S|"}),
         "Damaged data line in file: @/cut.bin\n", 1, {{"cut.bin", "abcabc"}}, {}, 0},
        {"a section that never ends, with its bag",
         bag_of({"<FILE/BIN:open.bin>", "<RECORD=TYPE2>", "HF9S", "HF9S"}) + bag_of(abc("next.bin")),
         "File cut short, not written: @/open.bin\n", 1, {{"next.bin", "abc"}}, {"open.bin"}},
        {"a section that never ends, with the file",
         dos_lines({"<START OF BAG>", "INFO", "<START OF ENVELOPES>", "<START OF FILES>",
                    "<FILE/BIN:end.bin>", "<RECORD=TYPE2>", "HF9S"}),
         "File cut short, not written: @/end.bin\nDidn't find <END OF BAG>\n", 1, {}, {"end.bin"}},
        {"a header that never gets its record line",
         bag_of({"<FILE/BIN:never.bin>", "HF9S|", "<FILE/BIN:other.bin>"}), "", 0, {},
         {"never.bin", "other.bin"}},
        {"<END OF BAG> inside data", bag_of({"<FILE/BIN:in.bin>", "<RECORD=TYPE2>", "HF9S"}) +
                                         bag_of(abc("after.bin")),
         "File cut short, not written: @/in.bin\n", 1, {{"after.bin", "abc"}}, {"in.bin"}},
        {"a file that is all junk", junk(100000, 1), "Didn't find <START OF BAG>\n", 1, {},
         {"uxed.txt", "env.txt"}},
        {"junk after the start of a bag", "<START OF BAG>\r\n" + junk(100000, 2),
         "Didn't find <START OF ENVELOPES>\n", 1, {}, {"env.txt"}},
    };
}

class OpensackHostile : public hostile::HostileTree, public ::testing::WithParamInterface<Case> {};

TEST_P(OpensackHostile, EndsWithTheRightMessageInsideItsDirectory)
{
    const Case& c = GetParam();
    write_file(dir / "in/mail.bag", c.mailbag);
    const std::vector<std::string> argv = {tool_fixture::opensack(), dir / "in/mail.bag",
                                           box("env.txt")};

    // Keep-encoded mode copies data lines as they stand (so it finds no
    // damaged line) and ends a section by another rule; its run must keep
    // the same bounds.
    std::vector<std::string> keep = argv;
    keep.push_back("1");
    EXPECT_EQ(run_checked(keep).status, c.keep_status >= 0 ? c.keep_status : c.status);
    std::filesystem::remove_all(box());
    std::filesystem::create_directory(box());

    const testing_support::RunResult r = run_checked(argv);
    EXPECT_EQ(r.output, hostile::in_dir(c.output, box()));
    EXPECT_EQ(r.status, c.status);
    for (const auto& [name, content] : c.files)
        EXPECT_EQ(file_exists(box(name)) ? read_file(box(name)) : "(missing)", content) << name;
    for (const std::string& name : c.absent)
        EXPECT_FALSE(file_exists(box(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Mailbags, OpensackHostile, ::testing::ValuesIn(cases()));

} // namespace
