// replymemo run end to end in temporary directories: the reply's envelope
// lines, the memos compared byte for byte with fixtures, the failures and
// what is left on disk.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bag/runtime/log.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_split;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kProgram = REPLYMEMO_PROGRAM;
const std::string kFixtures = REPLYMEMO_FIXTURES;
const std::string kTitle = "           I N T E R O F F I C E   M E M O R A N D U M";

std::string fixture(const std::string& name) { return read_file(kFixtures + "/" + name); }

// A run of replymemo together with the times around it, which the memo's
// date line must lie between.
struct MemoRun {
    RunResult result;
    std::time_t from;
    std::time_t to;
};

MemoRun reply(const std::vector<std::string>& args, const std::string& cwd)
{
    std::vector<std::string> argv {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    MemoRun r;
    r.from = std::time(nullptr);
    r.result = run_split(argv, cwd, std::chrono::seconds(10));
    r.to = std::time(nullptr);
    return r;
}

// Checks that `memo` is `expected` with its placeholder date text
// "Www Mmm dd hh:mm:ss yyyy" replaced by the date text of a moment of the
// run, with a CR LF line end.
void expect_memo(const std::string& memo, const std::string& expected, const MemoRun& r)
{
    const std::string placeholder = "Www Mmm dd hh:mm:ss yyyy\r\n";
    std::size_t at = expected.find(placeholder);
    ASSERT_NE(at, std::string::npos) << "the expected memo has no date line";
    std::string want;
    for (std::time_t t = r.from; t <= r.to; ++t) {
        std::string date = bag::date_text(t);
        date.insert(date.size() - 1, "\r");
        want = expected;
        want.replace(at, placeholder.size(), date);
        if (memo == want)
            return;
    }
    EXPECT_EQ(memo, want);
}

std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// The fixture's mail, as a receiving side leaves it, named on the command
// line by its bare name from its own directory, by a full path from
// elsewhere, or by a long path with blanks (cutting that path at its first
// blank would point at the top directory, where decoy bodies lie).
struct Naming {
    const char* label;
    std::string mail_dir;  // below the temporary directory
    bool bare_name;
};

void PrintTo(const Naming& n, std::ostream* os) { *os << n.label; }

class MemoFixture : public ::testing::TestWithParam<Naming> {};

TEST_P(MemoFixture, GivesTheReplyLinesAndAMemoPerBody)
{
    TempDir tmp;
    const Naming& naming = GetParam();
    std::string mail = tmp / naming.mail_dir;
    std::string cwd = naming.bare_name ? mail : tmp / "cwd";
    fs::create_directories(mail);
    fs::create_directories(tmp / "cwd");
    fs::create_directories(tmp / "out");
    write_file(mail + "/ENVELOPE.TXT", fixture("envelope.txt"));
    for (int i = 1; i <= 4; ++i) {
        std::string name = "BODY" + std::to_string(i) + ".TXT";
        write_file(mail + "/" + name, fixture("body" + std::to_string(i) + ".txt"));
        write_file(tmp / name, "decoy");
    }
    fs::permissions(mail + "/BODY1.TXT", fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read);

    std::string input = naming.bare_name ? "ENVELOPE.TXT" : mail + "/ENVELOPE.TXT";
    MemoRun r = reply({input, tmp / "out/REPLY.TXT"}, cwd);

    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.result.output, "");
    EXPECT_EQ(read_file(tmp / "out/REPLY.TXT"), fixture("reply.txt"));
    expect_memo(read_file(mail + "/BODY1.TXT"), fixture("memo1.txt"), r);
    expect_memo(read_file(mail + "/BODY2.TXT"), fixture("memo2.txt"), r);
    expect_memo(read_file(mail + "/BODY3.TXT"), fixture("memo3.txt"), r);
    EXPECT_EQ(read_file(mail + "/BODY4.TXT"), fixture("body4.txt"));
    EXPECT_EQ(fs::status(mail + "/BODY1.TXT").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No work file and no copy are left behind, and the decoys are untouched.
    EXPECT_EQ(listing(mail), (std::set<std::string> {"ENVELOPE.TXT", "BODY1.TXT", "BODY2.TXT",
                                                     "BODY3.TXT", "BODY4.TXT"}));
    EXPECT_FALSE(file_exists(cwd + "/zuvtmp.tmp"));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(read_file(tmp / ("BODY" + std::to_string(i) + ".TXT")), "decoy");
}

INSTANTIATE_TEST_SUITE_P(Namings, MemoFixture, ::testing::Values(
    Naming {"bare name", "mail", true},
    Naming {"full path", "mail", false},
    Naming {"long path with blanks",
            "my mail/" + std::string(120, 'd') + "/in box " + std::string(120, 'e'), false}));

// Envelope lines without bodies, and the reply lines they give.
struct LineCase {
    const char* label;
    std::string input;
    std::string reply;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class ReplyLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReplyLines, DropSendersAndCopiesAndKeepTheRest)
{
    TempDir tmp;
    write_file(tmp / "in.txt", GetParam().input);
    MemoRun r = reply({"in.txt", "out.txt"}, tmp.str());
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.result.output, "");
    EXPECT_EQ(read_file(tmp / "out.txt"), GetParam().reply);
}

const std::string kX199(199, 'x');

INSTANTIATE_TEST_SUITE_P(Cases, ReplyLines, ::testing::Values(
    LineCase {"empty recipient keeps its line end", "TO:\nNEXT\n", "FROM:\r\nNEXT\r\n"},
    LineCase {"first recipient per message",
              "TO: A\nTO: B\n<END OF MESSAGE> x\nTO: C\n",
              "FROM:A\r\n<END OF MESSAGE> x\r\nFROM:C\r\n"},
    LineCase {"prefixes are exact and case counts",
              "TOM: A\nto: B\n CC: C\nCC:D\nBCC:E\nFROM:F\nFROM\n",
              "TOM: A\r\nto: B\r\n CC: C\r\nFROM\r\n"},
    LineCase {"last line without line end", "A\nB", "A\r\n"},
    LineCase {"Ctrl-Z ends the input", "A\n\x1a" "B\n", "A\r\n"},
    LineCase {"lone CR is a character", "A\r\rB\r\n", "A\r\rB\r\n"},
    LineCase {"long line comes out whole", std::string(450, 'y') + "\n",
              std::string(450, 'y') + "\r\n"},
    // Only the first piece of a line is tested; the rest follows it.
    LineCase {"text inside a long line is no line", kX199 + "TO: Z\n" + kX199 + "CC: Z\n",
              kX199 + "TO: Z\r\n" + kX199 + "CC: Z\r\n"},
    LineCase {"a long first recipient and a long copy",
              "TO: " + kX199 + "CC: Z\nCC: " + kX199 + "TO: Z\nNEXT\n", "FROM:" + kX199 + "CC: Z\r\nNEXT\r\n"},
    LineCase {"last piece without line end", kX199 + "tail", kX199},
    LineCase {"piece of exactly 199 at the end", "A\n" + kX199, "A\r\n"}));

TEST(Reply, OutputIsAppendedTo)
{
    TempDir tmp;
    write_file(tmp / "in.txt", "FROM: A\r\nTO: B\r\n<END OF MESSAGE>\r\n");
    write_file(tmp / "out.txt", "EARLIER\r\n");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(reply({"in.txt", "out.txt"}, tmp.str()).result.status, 0);
    EXPECT_EQ(read_file(tmp / "out.txt"),
              "EARLIER\r\nFROM:B\r\n<END OF MESSAGE>\r\nFROM:B\r\n<END OF MESSAGE>\r\n");
}

// Runs replymemo on the input `in` in `tmp`, beside the body `name` that
// holds "text", and checks that the run went through without a word and
// the body became the memo from ME whose subject line ends in `subject`.
void expect_one_memo(const TempDir& tmp, const std::string& in, const std::string& name,
                     const std::string& subject)
{
    write_file(tmp / "in.txt", in);
    write_file(tmp / name, "text\n");
    MemoRun r = reply({"in.txt", "out.txt"}, tmp.str());
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.result.output, "");
    expect_memo(read_file(tmp / name),
                "\r\n" + kTitle + "\r\n\r\nFrom: ME\r\nDate: Www Mmm dd hh:mm:ss yyyy\r\n"
                "\r\n\r\nSubject: Re:" + subject + "\r\n\r\ntext\r\n", r);
}

// The body's name comes from received mail: shell syntax in it is just part
// of a file name, and the memo still replaces that file.
TEST(Memo, BodyNameWithShellSyntaxIsOnlyAName)
{
    TempDir tmp;
    const std::string name = "B;touch${IFS}P1&&echo>P2`touch${IFS}P3`$(touch${IFS}P4)|x";
    expect_one_memo(tmp, "TO: ME\nFILE/BOD:" + name + "\n", name, "");
    EXPECT_EQ(listing(tmp.str()), (std::set<std::string> {"in.txt", "out.txt", name}));
}

// A body entry longer than a piece of 199 characters names its whole file,
// not the one its first piece would name; a long subject goes into the
// memo as far as its first piece, on a line of its own.
TEST(Memo, ALongBodyEntryNamesItsWholeFile)
{
    TempDir tmp;
    const std::string name = std::string(240, 'b') + ".TXT";
    const std::string cut = name.substr(0, 199 - 9);
    const std::string subject = "SUBJECT: " + std::string(250, 's');
    write_file(tmp / cut, "decoy\n");
    expect_one_memo(tmp, "TO: ME\n" + subject + "\nFILE/BOD:" + name + "\n", name,
                    std::string(190, 's') + "\r\n");
    EXPECT_EQ(read_file(tmp / cut), "decoy\n");
    EXPECT_EQ(read_file(tmp / "out.txt"), "FROM:ME\r\n" + subject + "\r\nFILE/BOD:" + name + "\r\n");
}

// What stands at the work file's name before the run.
enum class Work { nothing, directory, file };

// When a memo cannot be made, its body stays as it was and the pass goes on
// to give the whole reply.

struct MemoFailure {
    const char* label;
    Work work;
    std::string body_name;   // as the entry gives it
    std::string output;      // what replymemo prints
    std::string work_file;   // what zuvtmp.tmp holds afterwards, "" for none
    int status;              // 1 when a memo was lost on the way
};

void PrintTo(const MemoFailure& c, std::ostream* os) { *os << c.label; }

class MemoFailures : public ::testing::TestWithParam<MemoFailure> {};

TEST_P(MemoFailures, LeaveTheBodyAndFinishTheReply)
{
    TempDir tmp;
    const MemoFailure& c = GetParam();
    std::string envelope = "SUBJECT: S\nTO: T\nFILE/BOD:" + c.body_name + "\n<END OF MESSAGE>\n";
    write_file(tmp / "in.txt", envelope);
    write_file(tmp / "out.txt", "");
    write_file(tmp / "AB", "body AB\n");
    write_file(tmp / "BODY.TXT", "body\n");
    if (c.work == Work::directory)
        fs::create_directory(tmp / "zuvtmp.tmp");
    if (c.work == Work::file)
        write_file(tmp / "zuvtmp.tmp", "precious\n");

    MemoRun r = reply({"in.txt", "out.txt"}, tmp.str());

    EXPECT_EQ(r.result.status, c.status);
    EXPECT_EQ(r.result.output, c.output);
    EXPECT_EQ(read_file(tmp / "in.txt"), envelope);
    EXPECT_EQ(read_file(tmp / "out.txt"), "SUBJECT: S\r\nFROM:T\r\nFILE/BOD:" + c.body_name +
                                              "\r\n<END OF MESSAGE>\r\n");
    EXPECT_EQ(read_file(tmp / "AB"), "body AB\n");
    EXPECT_EQ(read_file(tmp / "BODY.TXT"), "body\n");
    if (c.work_file.empty())
        EXPECT_FALSE(fs::is_regular_file(tmp / "zuvtmp.tmp"));
    else if (c.work_file == "head")
        expect_memo(read_file(tmp / "zuvtmp.tmp"),
                    "\r\n" + kTitle + "\r\n\r\nFrom: T\r\nDate: Www Mmm dd hh:mm:ss yyyy\r\n"
                    "\r\n\r\nSubject: Re:S\r\n\r\n\r\n", r);
    else
        EXPECT_EQ(read_file(tmp / "zuvtmp.tmp"), c.work_file);
    std::set<std::string> left = listing(tmp.str());
    left.erase("zuvtmp.tmp");
    EXPECT_EQ(left, (std::set<std::string> {"in.txt", "out.txt", "AB", "BODY.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoFailures, ::testing::Values(
    MemoFailure {"body missing", Work::nothing, "MISSING.TXT",
                 "Couldn't open original body file.\n", "head", 0},
    MemoFailure {"body name empty", Work::nothing, "", "Couldn't open original body file.\n",
                 "head", 0},
    MemoFailure {"body name holds NUL", Work::nothing, std::string("AB\0CD", 5),
                 "Couldn't open original body file.\n", "head", 0},
    MemoFailure {"work file is a directory", Work::directory, "BODY.TXT",
                 "Couldn't open temp body file.\n", "", 1},
    MemoFailure {"body is the work file", Work::file, "zuvtmp.tmp",
                 "Couldn't open original body file.\n", "precious\n", 0},
    MemoFailure {"body is the input", Work::nothing, "in.txt",
                 "Couldn't open original body file.\n", "", 0},
    MemoFailure {"body is the output", Work::nothing, "out.txt",
                 "Couldn't open original body file.\n", "", 0}));

TEST(Reply, WrongArgumentCountShowsUsageAndFails)
{
    TempDir tmp;
    const std::string usage = "\nINVALID NUMBER OF PARAMETERS\nFORMAT: \" " + kProgram +
                              "  <input file> <output file>\"\n";
    for (const auto& args : {std::vector<std::string> {}, std::vector<std::string> {"a"},
                             std::vector<std::string> {"a", "b", "c"}}) {
        MemoRun r = reply(args, tmp.str());
        EXPECT_EQ(r.result.status, 1);
        EXPECT_EQ(r.result.output, usage);
    }
    EXPECT_TRUE(listing(tmp.str()).empty());
}

struct FileFailure {
    const char* label;
    std::string input;
    std::string output;
    std::string message;
};

void PrintTo(const FileFailure& c, std::ostream* os) { *os << c.label; }

class FileFailures : public ::testing::TestWithParam<FileFailure> {};

// Nothing of the input reaches a body: its body entry names BODY.TXT.
TEST_P(FileFailures, StopWithAMessage)
{
    TempDir tmp;
    const FileFailure& c = GetParam();
    const std::string envelope = "TO: T\nFILE/BOD:BODY.TXT\nMORE\n";
    write_file(tmp / "in.txt", envelope);
    write_file(tmp / "BODY.TXT", "body\n");
    fs::create_directory(tmp / "DIR");
    MemoRun r = reply({c.input, c.output}, tmp.str());
    EXPECT_EQ(r.result.status, 1);
    EXPECT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.output, c.message);
    EXPECT_EQ(read_file(tmp / "in.txt"), envelope);
    EXPECT_EQ(read_file(tmp / "BODY.TXT"), "body\n");
    EXPECT_EQ(listing(tmp.str()), (std::set<std::string> {"in.txt", "BODY.TXT", "DIR"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileFailures, ::testing::Values(
    FileFailure {"input missing", "MISSING.TXT", "out.txt",
                 "\n MISSING.TXT IS NOT A VALID INPUT FILE \n"},
    FileFailure {"input is a directory", "DIR", "out.txt", "\n DIR IS NOT A VALID INPUT FILE \n"},
    FileFailure {"output is a directory", "in.txt", "DIR", "\n DIR IS NOT A VALID OUTPUT FILE \n"},
    FileFailure {"output in a missing directory", "in.txt", "NONE/out.txt",
                 "\n NONE/out.txt IS NOT A VALID OUTPUT FILE \n"},
    // Appending to the input while reading it would never end.
    FileFailure {"output is the input", "in.txt", "./in.txt",
                 "\n ./in.txt IS NOT A VALID OUTPUT FILE \n"},
    FileFailure {"input cannot be read", "/proc/self/mem", "DIR/out.txt",
                 "\n /proc/self/mem COULD NOT BE READ (Input/output error) \n"}));

TEST(Reply, FullDiskForTheOutputFails)
{
    TempDir tmp;
    write_file(tmp / "in.txt", "TO: T\nMORE\n");
    MemoRun r = reply({"in.txt", "/dev/full"}, tmp.str());
    EXPECT_EQ(r.result.status, 1);
    EXPECT_EQ(r.result.output, "\n /dev/full COULD NOT BE WRITTEN (No space left on device) \n");
}

} // namespace
