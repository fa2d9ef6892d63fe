// packsack end to end: the bag's lines in order, messages and statuses,
// fragments, keys, translation, and a mailbag that cannot be written.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_fixture.h"

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;
using tool_fixture::dos_lines;

// Runs the packsack program as a separate process and checks the mailbag, the log, the printed
// text and the exit status it leaves behind. A test writes an envelope list and the files it names
// into dir, calls pack(), then reads the results back. GoogleTest builds a new fixture object for
// each test, so bags and logs, which grow from run to run, never carry over between tests. Within
// one test they do, and the append and failed-write cases rely on that.
class Packsack : public ::testing::Test {
protected:
    // The argument list is taken by value so that the program path can be put in front without
    // touching the caller's copy. A test passes another program when it needs a copy that has its
    // own translation table.
    RunResult pack(std::vector<std::string> args, const std::string& program = tool_fixture::packsack())
    {
        args.insert(args.begin(), program);
        RunResult r = testing_support::run_split(args, dir.str());
        // A non-fatal check, so a run that hangs is reported here and the caller still gets a
        // result to compare.
        EXPECT_FALSE(r.timed_out);
        return r;
    }

    // The working directory of the runs made through pack(), which is why bare names such as
    // env.lst resolve here.
    TempDir dir;
};

TEST_F(Packsack, WritesTheBagLinesInOrder)
{
    // The list mixes the cases that matter: a DOS path whose file is found by its last part, a
    // file that doesn't exist, a marker line with a trailing space that is copied like other text,
    // and one line with two entries joined by '*'.
    write_file(dir / "env.lst",
               dos_lines({"TO: bob", "SUBJECT: Greetings", "FILE/BOD:body.txt",
                          "FILE/BIN:C:\\MAIL\\three.bin", "FILE/FIX:gone.dat", "FILE/ASC:body.txt",
                          "<START OF FILES> ", "FILE/BIN:three.bin*FILE/DX:body.txt"}) +
                   "FILE/BIN:three.bin");   // no line end: not taken
    write_file(dir / "body.txt", "Hi\r\n");
    write_file(dir / "three.bin", "abc");

    // The two bytes of each accented letter must come through unchanged while the ASCII letters
    // around them become capitals.
    const RunResult r = pack({"info \xc3\xa9t\xc3\xa9 Mixed", "env.lst", "mail.bag"});
    // A listed file that can't be opened is reported and gets no section in the bag, but the run
    // still succeeds.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Packsack error: can't open file 'gone.dat'...\n");
    // Data is carried six bits per character, each value plus 48. "abc" splits into 24, 22, 9, 35
    // and gives "HF9S", closed by '|' because the three bytes fill the group. "Hi\r\n" leaves one
    // byte over, so its second group is filled up with zero bits ("2P00") and closed by '}'.
    EXPECT_EQ(read_file(dir / "mail.bag"),
              dos_lines({"<START OF BAG>", "INFO \xc3\xa9T\xc3\xa9 MIXED", "<START OF ENVELOPES>",
                         "TO: bob", "SUBJECT: Greetings", "FILE/BOD:body.txt",
                         "FILE/BIN:C:\\MAIL\\three.bin", "FILE/FIX:gone.dat", "FILE/ASC:body.txt",
                         "<START OF FILES> ", "FILE/BIN:three.bin*FILE/DX:body.txt",
                         "<START OF FILES>",
                         "<FILE/BOD:body.txt>", "<RECORD=TYPE1>", "B6T=2P00}",
                         "<FILE/BIN:C:\\MAIL\\three.bin>", "<RECORD=TYPE2>", "HF9S|",
                         "<FILE/ASC:body.txt>", "<RECORD=TYPE1>", "B6T=2P00}",
                         "<FILE/BIN:three.bin>", "<RECORD=TYPE2>", "HF9S|",
                         "<FILE/DX:body.txt>", "<RECORD=TYPE1>", "B6T=2P00}",
                         "<END OF BAG>"}));
    // The log lands in the list's directory, here the current one.
    EXPECT_TRUE(std::regex_match(
        read_file(dir / "packsack.log"),
        std::regex("Mailbag built on: [A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\r\n"
                   "SUBJECT: Greetings\r\n")));
}

TEST_F(Packsack, AppendsOneBagPerRun)
{
    write_file(dir / "env.lst", dos_lines({"TO: nobody"}));
    ASSERT_EQ(pack({"first", "env.lst", "mail.bag"}).status, 0);
    // The key has no visible effect here, since the list names no files and so there is no encoded
    // data.
    ASSERT_EQ(pack({"second", "env.lst", "mail.bag", "key"}).status, 0);
    auto bag = [](const std::string& info) {
        return dos_lines({"<START OF BAG>", info, "<START OF ENVELOPES>", "TO: nobody",
                          "<START OF FILES>", "<END OF BAG>"});
    };
    EXPECT_EQ(read_file(dir / "mail.bag"), bag("FIRST") + bag("SECOND"));
    const std::string log = read_file(dir / "packsack.log");
    // The date line has a fixed width, so comparing sizes proves that two lines were written
    // without depending on the clock. With no SUBJECT in the list, nothing else is logged.
    EXPECT_EQ(log.size(), 2 * std::string("Mailbag built on: Mon Jan 01 00:00:00 2000\r\n").size());
}

TEST_F(Packsack, FindsFilesAndTheLogBesideTheList)
{
    std::filesystem::create_directory(dir / "in");
    write_file(dir / "in/env.lst", dos_lines({"FILE/BIN:x.bin", "FILE/BIN:none"}));
    write_file(dir / "in/x.bin", "abc");
    // The list is given with its directory while the program runs one level above, so a lookup in
    // the current directory would miss x.bin.
    const RunResult r = pack({"i", dir / "in/env.lst", dir / "mail.bag"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Packsack error: can't open file '" + (dir / "in/none") + "'...\n");
    EXPECT_NE(read_file(dir / "mail.bag").find("<FILE/BIN:x.bin>\r\n<RECORD=TYPE2>\r\nHF9S|\r\n"),
              std::string::npos);
    EXPECT_TRUE(file_exists(dir / "in/packsack.log"));
    EXPECT_FALSE(file_exists(dir / "packsack.log"));
}

TEST_F(Packsack, UsageAndFailuresThatStopTheRun)
{
    const std::string program = tool_fixture::packsack();
    // The usage text repeats the program path exactly as it was started, so the expected string is
    // built from the same path.
    const std::string usage = "\nINVALID NUMBER OF PARAMETERS\nFORMAT: \" " + program +
                              "  <uxed info> <input file> <output file> [optional key] \"\n";
    write_file(dir / "env.lst", dos_lines({"TO: x"}));
    std::filesystem::create_directory(dir / "adir");

    tool_fixture::expect_stops(
        program, dir.str(),
        {{"two arguments", {"info", "env.lst"}, usage},
         {"five arguments", {"info", "env.lst", "mail.bag", "key", "more"}, usage},
         {"no list", {"info", "missing.lst", "mail.bag"}, "\n missing.lst IS NOT A VALID INPUT FILE \n"},
         {"mailbag is a directory", {"info", "env.lst", "adir"}, "\n BAD OPEN OF OUTPUT FILE adir\n"},
         {"mailbag in a missing directory", {"info", "env.lst", "no/mail.bag"},
          "\n BAD OPEN OF OUTPUT FILE no/mail.bag\n"},
         {"key below zero", {"info", "env.lst", "mail.bag", "\xff"},
          "\nINVALID KEY: ITS CHARACTER CODES ADD UP BELOW ZERO\n"},
         {"mailbag is the list", {"info", "env.lst", "./env.lst"}, "\n BAD OPEN OF OUTPUT FILE ./env.lst\n"}},
        {"mail.bag", "packsack.log"});
    // The last case names the list as ./env.lst, a different spelling of the same file, so
    // comparing the two names as text would not catch it. The list must still hold its one line
    // afterwards.
    EXPECT_EQ(read_file(dir / "env.lst"), dos_lines({"TO: x"}));

    // A log that cannot be opened stops the run before the mailbag gets
    // anything, and the mailbag that the run made goes again.
    std::filesystem::create_directory(dir / "packsack.log");
    const RunResult r = pack({"info", "env.lst", "mail.bag"});
    EXPECT_EQ(r.output, "\nBAD OPEN OF LOG FILE packsack.log\n");
    // The reason given by the system goes to standard error, apart from the message on standard
    // output.
    EXPECT_EQ(r.errors, "packsack: packsack.log: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(file_exists(dir / "mail.bag"));
}

TEST_F(Packsack, CopiesFragmentsAsTheyStand)
{
    const std::string fragment = dos_lines({"<FILE/BIN:orig.bin>", "<RECORD=TYPE2>", "HF9S|"});
    const std::string long_line(64, 'Q');
    write_file(dir / "frag.bin", fragment);
    // A text entry's fragment, with a data line of 64 characters that must be neither encoded
    // again nor broken up.
    write_file(dir / "frag.txt", dos_lines({"<FILE/TEX:t.txt>", "<RECORD=TYPE1>", long_line, "|"}));
    write_file(dir / "open.end", "<FILE/BIN:e>\r\n<RECORD=TYPE2>\r\nHF9S|");
    // The first line looks like a fragment's header, but no record line follows, so the file is
    // encoded like any other and gets a header made from its list entry.
    write_file(dir / "not.frag", "<FILE/x>\r\nno record\r\n");
    write_file(dir / "env.lst", dos_lines({"FILE/BIN:frag.bin", "FILE/TEX:frag.txt",
                                           "FILE/FIX:open.end", "FILE/BIN:not.frag"}));
    ASSERT_EQ(pack({"i", "env.lst", "mail.bag"}).status, 0);

    const std::string bag = read_file(dir / "mail.bag");
    // The marker and its CR LF take 18 characters, so this starts at the first file section.
    const std::string files = bag.substr(bag.find("<START OF FILES>\r\n") + 18);
    // A binary entry's fragment keeps its CR LF line ends (no CR CR LF); a
    // last line without a line end gets one before the next line of the bag.
    const std::string expected_start =
        fragment + dos_lines({"<FILE/TEX:t.txt>", "<RECORD=TYPE1>", long_line, "|"}) +
        dos_lines({"<FILE/BIN:e>", "<RECORD=TYPE2>", "HF9S|"}) +
        dos_lines({"<FILE/BIN:not.frag>", "<RECORD=TYPE2>"});
    // Only the start is compared, up to the headers of not.frag; its encoded data is left out.
    EXPECT_EQ(files.substr(0, expected_start.size()), expected_start);
    EXPECT_EQ(bag.substr(bag.size() - 14), "<END OF BAG>\r\n");
}

TEST_F(Packsack, KeyChangesTheDataCharacters)
{
    write_file(dir / "env.lst", dos_lines({"FILE/BIN:x"}));
    write_file(dir / "x", "abcd");
    ASSERT_EQ(pack({"i", "env.lst", "mail.bag", "A"}).status, 0);   // 'A' sums to 65: offset 41
    // With 41 in place of the usual 48, "abc" (24, 22, 9, 35) becomes "A?2L". The left-over 'd'
    // gives 25, 0, 0, 0, hence "B)))" and the closing '}'.
    EXPECT_NE(read_file(dir / "mail.bag").find("\r\nA?2LB)))}\r\n"), std::string::npos);
}

TEST_F(Packsack, TranslatesEnvelopeLinesAndTextFilesOnly)
{
    // The table turns 'o' into '0', 'e' into a zero byte and 'x' into 255. The zero byte ends an
    // envelope line, so "TO: bex" comes out as "TO: b".
    const std::string program = tool_fixture::copy_with_table(
        tool_fixture::packsack(), dir.str(),
        tool_fixture::table_bytes({{'o', '0'}, {'e', 0}, {'x', 255}}));
    write_file(dir / "env.lst", dos_lines({"SUBJECT: foo", "TO: bex", "FILE/TEX:t.t", "FILE/BIN:b.b"}));
    write_file(dir / "t.t", "ox\n");
    write_file(dir / "b.b", "ox\n");
    ASSERT_EQ(pack({"info oxe", "env.lst", "mail.bag"}, program).status, 0);

    const std::string bag = read_file(dir / "mail.bag");
    // The text file is carried as "0\xbf\r\n", the binary one as "ox\n".
    EXPECT_EQ(bag, dos_lines({"<START OF BAG>", "INFO OXE", "<START OF ENVELOPES>", "SUBJECT: f00",
                              "TO: b", "FILE/TEX:t.t", "FILE/BIN:b.b", "<START OF FILES>",
                              "<FILE/TEX:t.t>", "<RECORD=TYPE1>", "<;l=2P00}",
                              "<FILE/BIN:b.b>", "<RECORD=TYPE2>", "KgP:|", "<END OF BAG>"}));
    // The log takes the subject after translation, not as it stands in the list.
    EXPECT_NE(read_file(dir / "packsack.log").find("\r\nSUBJECT: f00\r\n"), std::string::npos);
}

TEST_F(Packsack, CarriesLongEnvelopeLinesWhole)
{
    // An entry is as long as opensack reads its header line whole.
    const std::string subject = "SUBJECT: " + std::string(300, 's');
    // The entry is 9 + 182 + 6 = 197 characters long. Its long directory doesn't exist; x.bin is
    // found beside the list by the last part of the path, while the header keeps the entry whole.
    const std::string entry = "FILE/BIN:" + std::string(182, 'd') + "/x.bin";
    write_file(dir / "env.lst", dos_lines({subject, entry}));
    write_file(dir / "x.bin", "abc");
    ASSERT_EQ(pack({"i", "env.lst", "mail.bag"}).status, 0);
    const std::string bag = read_file(dir / "mail.bag");
    EXPECT_NE(bag.find("\r\n" + subject + "\r\n"), std::string::npos);
    EXPECT_NE(bag.find("\r\n<" + entry + ">\r\n<RECORD=TYPE2>\r\nHF9S|\r\n"), std::string::npos);
}

TEST_F(Packsack, FailedWritesLeaveNoPartOfABag)
{
    write_file(dir / "env.lst", dos_lines({"SUBJECT: s", "FILE/BIN:big.bin"}));
    // Encoding makes four characters of three bytes, so 300000 bytes become about 400000
    // characters, far past the limit of 200000 set below. The write therefore fails in the middle
    // of the bag, not at its start.
    std::string big;
    for (std::size_t i = 0; i < 300000; ++i)
        big.push_back(static_cast<char>(i * 7919 % 251));
    write_file(dir / "big.bin", big);

    // A device that is always full.
    const RunResult full = pack({"i", "env.lst", "/dev/full"});
    EXPECT_EQ(full.output, "\n BAD WRITE OF OUTPUT FILE /dev/full (No space left on device)\n");
    EXPECT_EQ(full.status, 1);
    EXPECT_FALSE(file_exists(dir / "packsack.log")) << "the log is cut back too, and the new one goes";

    // A mailbag that already holds a bag and cannot grow by this one.
    write_file(dir / "small.lst", dos_lines({"TO: x"}));
    ASSERT_EQ(pack({"first", "small.lst", "mail.bag"}).status, 0);
    // Both files are saved after a good run, because the failed one must bring them back to
    // exactly this state: existing files are cut back, not removed.
    const std::string before = read_file(dir / "mail.bag");
    const std::string log_before = read_file(dir / "packsack.log");
    const RunResult r = tool_fixture::run_with_file_limit(
        {tool_fixture::packsack(), "second", "env.lst", "mail.bag"}, dir.str(), 200000);
    EXPECT_EQ(r.output, "\n BAD WRITE OF OUTPUT FILE mail.bag (File too large)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "mail.bag"), before);
    EXPECT_EQ(read_file(dir / "packsack.log"), log_before);
}

} // namespace
