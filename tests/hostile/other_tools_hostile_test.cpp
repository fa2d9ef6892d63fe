// packsack, bagsweep and replymemo on hostile envelope lines: entries whose
// names are empty, ".", "..", far too long, full of separators, control
// characters or NUL bytes, or name the files that the run itself writes,
// and lines of thousands of characters. Each run ends by itself with its
// messages and touches nothing outside its directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;
using tool_fixture::dos_lines;

const std::string kLongLine = "SUBJECT: " + std::string(5000, 's');
const std::string kNulEntry("FILE/BIN:ab\0cd", 14);

class OtherToolsHostile : public hostile::HostileTree {};

TEST_F(OtherToolsHostile, PacksackCarriesOnlyRegularFilesOfItsDirectory)
{
    // The mailbag already holds a fragment, longer than the buffer of the
    // bag being written: an entry that named it would have it copied into
    // itself while it grows, without end (here: up to the file size limit).
    std::vector<std::string> lines = {"<FILE/BIN:f>", "<RECORD=TYPE2>"};
    lines.insert(lines.end(), 3000, std::string(64, '0'));
    lines.push_back("|");
    const std::string fragment = dos_lines(lines);
    write_file(box("mail.bag"), fragment);
    write_file(box("ab"), "not the file the entry names");
    write_file(box("x.bin"), "abc");
    write_file(box("list.txt"),
               dos_lines({kLongLine, "FILE/BIN:", "FILE/BIN:.", "FILE/BIN:..", "FILE/BIN:../decoy.txt",
                          "FILE/BIN:" + std::string(188, 'n'), kNulEntry, "FILE/BIN:mail.bag",
                          "FILE/BIN:\x1b[2J", "FILE/BIN:C:\\..\\x.bin"}));
    const testing_support::RunResult r =
        run_checked({tool_fixture::packsack(), "info", box("list.txt"), box("mail.bag")}, "", 20000000);
    const auto cannot = [this](const std::string& name) {
        return "Packsack error: can't open file '" + box(name) + "'...\n";
    };
    EXPECT_EQ(r.output, cannot("") + cannot(".") + cannot("..") + cannot("decoy.txt") +
                            cannot(std::string(188, 'n')) + cannot("ab?cd") +
                            cannot("mail.bag") + cannot("?[2J"));
    EXPECT_EQ(r.status, 0);
    const std::string bag = read_file(box("mail.bag"));
    EXPECT_EQ(bag.substr(0, fragment.size()), fragment);
    EXPECT_NE(bag.find("\r\n" + kLongLine + "\r\n"), std::string::npos);
    EXPECT_NE(bag.find("<START OF FILES>\r\n<FILE/BIN:C:\\..\\x.bin>\r\n<RECORD=TYPE2>\r\nHF9S|\r\n"
                       "<END OF BAG>\r\n"),
              std::string::npos);
}

TEST_F(OtherToolsHostile, BagsweepDeletesInItsDirectoryOnly)
{
    for (const char* name : {"x", "xA", "xF", "passwd", "keep"})
        write_file(box(name), "swept or kept");
    write_file(box("mail.bag"),
               dos_lines({"FILE/BIN:..", "FILE/BIN:.", "FILE/BIN:", "FILE/BIN:../x",
                          "FILE/BIN:C:\\..\\passwd", "FILE/BIN:" + std::string(300, 'n'),
                          "FILE/BIN:\x1b[2J", "<START OF FILES>", "FILE/BIN:keep"}));
    const testing_support::RunResult r = run_checked({hostile::bagsweep(), box("mail.bag")});
    // Lines are taken whole: the long entry names its whole name.
    EXPECT_EQ(r.output, hostile::in_dir("Was not able to delete @/..\nWas not able to delete @/.\n"
                                        "Was not able to delete @/\nWas not able to delete @/" +
                                            std::string(300, 'n') +
                                            "\nWas not able to delete @/?[2J\n",
                                        box()));
    EXPECT_EQ(r.status, 0);
    for (const char* name : {"x", "xA", "xF", "passwd"})
        EXPECT_FALSE(file_exists(box(name))) << name;
    EXPECT_TRUE(file_exists(box("keep")));
    EXPECT_TRUE(file_exists(box("mail.bag")));
}

TEST_F(OtherToolsHostile, ReplymemoMakesMemosOfBodiesInItsDirectoryOnly)
{
    write_file(box("b.txt"), kLongLine + "\r\n");
    const std::string in = dos_lines({"TO: ME", kLongLine, std::string("CC: a\0b", 7), "FILE/BOD:..",
                                      "FILE/BOD:.", "FILE/BOD:", "FILE/BOD:../decoy.txt",
                                      "FILE/BOD:" + std::string(300, 'n'), "FILE/BOD:C:\\..\\b.txt",
                                      "<END OF MESSAGE>"});
    write_file(box("in.txt"), in);
    const testing_support::RunResult r = run_checked({hostile::replymemo(), "in.txt", "out.txt"});
    std::string cannot;
    for (int i = 0; i < 5; ++i)
        cannot += "Couldn't open original body file.\n";
    EXPECT_EQ(r.output, cannot);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(box("in.txt")), in);
    EXPECT_FALSE(file_exists(box("decoy.txt")));
    // The long lines reach the reply and the memo whole.
    EXPECT_EQ(read_file(box("out.txt")),
              dos_lines({"FROM:ME", kLongLine, "FILE/BOD:..", "FILE/BOD:.", "FILE/BOD:",
                         "FILE/BOD:../decoy.txt", "FILE/BOD:" + std::string(300, 'n'),
                         "FILE/BOD:C:\\..\\b.txt", "<END OF MESSAGE>"}));
    const std::string memo = read_file(box("b.txt"));
    EXPECT_EQ(memo.substr(memo.size() - kLongLine.size() - 2), kLongLine + "\r\n");
}

} // namespace
