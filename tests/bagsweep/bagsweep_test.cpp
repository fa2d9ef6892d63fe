// bagsweep run end to end on mailbag files in temporary directories: what
// it deletes, what it leaves, what it prints and how it exits.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::run_split;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kProgram = BAGSWEEP_PROGRAM;

RunResult sweep(const std::vector<std::string>& args, const std::string& cwd)
{
    std::vector<std::string> argv {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_split(argv, cwd, std::chrono::seconds(10));
}

// The names in a directory, a subdirectory's name ending in '/'.
std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    return names;
}

void make_files(const std::string& dir, const std::vector<std::string>& names)
{
    fs::create_directories(dir);
    for (const auto& n : names)
        write_file(dir + "/" + n, "x\r\n");
}

// Files that the fixture's entries name, or would name if a rule were
// broken, each with its companions where it matters.
const std::vector<std::string> kNamed = {
    "INFO.TXT", "INFO.TXTA", "MEMO.TXT", "MEMO.TXTA", "MEMO.TXTF", "REPORT.DOC",
    "GONE.TXTA", "GONE.TXTF", "A", "F", "SUBA",
    "A_LONG_FILE_NAME_OF_FORTY_CHARACTERS.TXT", "A_LONG_FILE_NAME_OF",
    "BAG.TXTA", "LATE.PS", "IN_DATA.TXT", "SECOND.TXT", "SECOND.TXTA"};

// What the sweep of the fixture leaves in the mailbag's directory: the
// bag itself, files no entry of the first bag names, the directory an
// entry names, and "A" and "F", which the entry without a name must not
// take for companions.
const std::set<std::string> kLeft = {
    "BAG.TXT", "A", "F", "SUB/", "A_LONG_FILE_NAME_OF", "IN_DATA.TXT",
    "SECOND.TXT", "SECOND.TXTA"};

// How the mailbag is named on the command line: from its own directory by
// its bare name, by a full path from elsewhere, or by a long path with
// blanks in its directory names (cutting that path at its first blank would
// point at the top directory, where the same names lie as decoys).
struct Naming {
    const char* label;
    std::string mail_dir;  // below the temporary directory
    bool bare_name;
};

void PrintTo(const Naming& n, std::ostream* os) { *os << n.label; }

class SweepFixture : public ::testing::TestWithParam<Naming> {};

TEST_P(SweepFixture, DeletesWhatTheFirstBagNamesInItsDirectoryOnly)
{
    TempDir tmp;
    const Naming& naming = GetParam();
    std::string mail_dir = tmp / naming.mail_dir;
    std::string cwd = naming.bare_name ? mail_dir : tmp / "cwd";
    make_files(mail_dir, kNamed);
    fs::create_directory(mail_dir + "/SUB");
    write_file(mail_dir + "/SUB/MEMO.TXT", "kept");
    fs::copy_file(BAGSWEEP_FIXTURES "/bag.txt", mail_dir + "/BAG.TXT");
    make_files(tmp.str(), kNamed);
    make_files(tmp / "cwd", kNamed);
    auto top_before = listing(tmp.str());
    auto cwd_before = listing(tmp / "cwd");

    std::string arg = naming.bare_name ? "BAG.TXT" : mail_dir + "/BAG.TXT";
    RunResult r = sweep({arg}, cwd);

    std::string dir = naming.bare_name ? "" : mail_dir + "/";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Was not able to delete " + dir + "GONE.TXT\n"
                        "Was not able to delete " + dir + "\n"
                        "Was not able to delete " + dir + "SUB\n"
                        "Was not able to delete " + dir + "BAG.TXT\n");
    EXPECT_EQ(listing(mail_dir), kLeft);
    EXPECT_EQ(read_file(mail_dir + "/SUB/MEMO.TXT"), "kept");
    EXPECT_EQ(read_file(mail_dir + "/BAG.TXT"), read_file(BAGSWEEP_FIXTURES "/bag.txt"));
    EXPECT_EQ(listing(tmp.str()), top_before);
    EXPECT_EQ(listing(tmp / "cwd"), cwd_before);
}

INSTANTIATE_TEST_SUITE_P(Namings, SweepFixture, ::testing::Values(
    Naming {"bare name", "mail", true},
    Naming {"full path", "mail", false},
    Naming {"long path with blanks",
            "my mail/" + std::string(120, 'd') + "/in box " + std::string(120, 'e'), false}));

// Each line is taken whole, however long: an entry of more than 79
// characters names its own file (not the one its first 79 characters
// would name), and text inside a long line is no entry and no marker.
// Without the marker the whole file is swept, its last line too when that
// has no line end.
TEST(Sweep, TakesLinesWholeAndGoesToTheEndWithoutTheMarker)
{
    TempDir tmp;
    const std::string long_name = std::string(90, 'L') + ".TXT";
    make_files(tmp.str(), {"P.TXT", long_name, std::string(70, 'L'), "R.TXT", "S.TXT"});
    write_file(tmp / "bag", std::string(79, 'x') + "FILE/BOD:P.TXT\r\n" +
                                "FILE/BIN:" + long_name + "\r\n" +
                                std::string(79, 'x') + "<START OF FILES>\r\n" +
                                "FILE/DX:R.TXT\nFILE/DX:S.TXT");
    RunResult r = sweep({tmp / "bag"}, tmp.str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(listing(tmp.str()), (std::set<std::string> {"bag", "P.TXT", std::string(70, 'L')}));
}

// A file name that holds a NUL byte names no host file; handing it to the
// system would delete the file whose name ends at the NUL.
TEST(Sweep, NameWithNulDeletesNothing)
{
    TempDir tmp;
    make_files(tmp.str(), {"AB", "ABA", "ABF"});
    write_file(tmp / "bag", std::string("FILE/BOD:AB\0CD\r\n", 17));
    RunResult r = sweep({tmp / "bag"}, tmp.str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Was not able to delete " + (tmp / "AB") + "?CD\n");
    EXPECT_EQ(listing(tmp.str()), (std::set<std::string> {"bag", "AB", "ABA", "ABF"}));
}

TEST(Sweep, WrongArgumentCountShowsUsageAndSucceeds)
{
    TempDir tmp;
    make_files(tmp.str(), {"BAG.TXT"});
    for (const auto& args : {std::vector<std::string> {},
                             std::vector<std::string> {"BAG.TXT", "BAG.TXT"}}) {
        RunResult r = sweep(args, tmp.str());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "\nMust have a mailbag name...\n\n");
    }
    EXPECT_EQ(listing(tmp.str()), (std::set<std::string> {"BAG.TXT"}));
}

TEST(Sweep, UnreadableMailbagFails)
{
    TempDir tmp;
    fs::create_directory(tmp / "DIR");
    struct Case {
        std::string path;
        std::string output;
    };
    for (const Case& c : {
             Case {"MISSING.TXT", "Couldn't open mailbag file: MISSING.TXT\n"},
             Case {"DIR", "Couldn't open mailbag file: DIR\n"},
             // Opens, but every read fails.
             Case {"/proc/self/mem",
                   "Couldn't read mailbag file: /proc/self/mem (Input/output error)\n"}}) {
        RunResult r = sweep({c.path}, tmp.str());
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_EQ(r.output, c.output);
    }
    EXPECT_EQ(listing(tmp.str()), (std::set<std::string> {"DIR/"}));
}

} // namespace
