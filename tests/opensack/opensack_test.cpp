// opensack end to end: every bag of a file, the info file, the envelope
// file and the log, the states of a files section, keep-encoded mode, and
// the messages and statuses of bags cut short or files that cannot be
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "test_support.h"
#include "tool_fixture.h"

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;
using tool_fixture::dos_lines;
using Lines = std::vector<std::string>;

// Sections whose data stand for "abc", "abcd" and the text "Hi\r\n".
const Lines kAbc = {"<FILE/BIN:abc.bin>", "<RECORD=TYPE2>", "HF9S|"};
// Four characters carry three bytes. The fourth byte of "abcd" needs a second group, filled up
// with zeros, and the closing "}" in place of "|" tells that one byte of that group counts.
const Lines kAbcd = {"<FILE/FIX:abcd.bin>", "<RECORD=TYPE3>", "HF9SI000}"};
const Lines kBody = {"<FILE/BOD:body.txt>", "<RECORD=TYPE1>", "B6T=2P00}"};

// Puts the lists one behind the other in the order given, so that a test can build a files section
// from ready-made sections and loose lines.
Lines join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Builds one complete mailbag with its markers in the order the tool expects. Empty envelopes or
// files leave two markers next to each other, which is still a whole bag.
std::string bag(const std::string& info, const Lines& envelopes, const Lines& files)
{
    return dos_lines(join({{"<START OF BAG>", info, "<START OF ENVELOPES>"}, envelopes,
                           {"<START OF FILES>"}, files, {"<END OF BAG>"}}));
}

class Opensack : public ::testing::Test {
protected:
    Opensack() { std::filesystem::create_directory(dir / "out"); }

    RunResult open(std::vector<std::string> args, const std::string& program = tool_fixture::opensack())
    {
        args.insert(args.begin(), program);
        RunResult r = testing_support::run_split(args, dir.str());
        EXPECT_FALSE(r.timed_out);
        return r;
    }

    // Unpacks `mailbag` from "mail.bag" into "out/env.txt".
    RunResult unpack(const std::string& mailbag, std::vector<std::string> more = {})
    {
        // Writes over the mailbag of an earlier call, so one test can unpack several in turn.
        // Extra arguments go behind the two file names, where the decode option and the key
        // belong.
        write_file(dir / "mail.bag", mailbag);
        more.insert(more.begin(), {"mail.bag", "out/env.txt"});
        return open(more);
    }

    std::string out(const std::string& name) { return read_file(dir / ("out/" + name)); }

    TempDir dir;
};

// The log holds the time of the run, so it can be matched by shape alone: weekday, month,
// two-digit day, time and year, as in "Mon Jan 01 00:00:00 2000", with the line end included.
const std::string kDate = "[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\r\n";

TEST_F(Opensack, UnpacksEveryBagOfTheFile)
{
    // Text outside a bag is passed over, and so is the start marker with a blank behind it: a
    // marker has to be the whole line.
    const std::string file =
        "junk before\r\n" +
        bag("FIRST", {"SUBJECT: one", "FROM: a", "TO: b", "FILE/BIN:abc.bin"}, join({kAbc, kBody})) +
        "junk between\r\n<START OF BAG> \r\n" +
        bag("SECOND", {"SUBJECT: two"}, kAbcd) + "junk after";
    const RunResult r = unpack(file);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.status, 0);
    // The info file is written anew for each bag, so the last one remains, while the envelope file
    // checked next collects the lines of both bags.
    EXPECT_EQ(read_file(dir / "uxed.txt"), "SECOND\r\n");
    EXPECT_EQ(out("env.txt"),
              dos_lines({"SUBJECT: one", "FROM: a", "TO: b", "FILE/BIN:abc.bin", "SUBJECT: two"}));
    // Of the envelope lines, SUBJECT and FROM reach the log; TO and the file entry do not.
    EXPECT_TRUE(std::regex_match(out("opensack.log"),
                                 std::regex("Mailbag unpacked on: " + kDate +
                                            "SUBJECT: one\r\nFROM: a\r\n"
                                            "Mailbag unpacked on: " + kDate + "SUBJECT: two\r\n")));
    EXPECT_EQ(out("abc.bin"), "abc");
    // The byte 0x1a is not in the carried data: it is added behind the decoded body. The binary
    // files get no such byte.
    EXPECT_EQ(out("body.txt"), "Hi\r\n\x1a");
    EXPECT_EQ(out("abcd.bin"), "abcd");
}

TEST_F(Opensack, UsageAndFailuresBeforeTheFirstBag)
{
    const std::string program = tool_fixture::opensack();
    const std::string usage = "\nINVALID NUMBER OF PARAMETERS\nFORMAT: \" " + program +
                              "  <input file> <output file> [0/1 decode option] [optional key] \"\n";
    write_file(dir / "mail.bag", bag("I", {}, kAbc));
    tool_fixture::expect_stops(
        program, dir.str(),
        {{"one argument", {"mail.bag"}, usage},
         {"five arguments", {"mail.bag", "out/env.txt", "0", "key", "more"}, usage},
         {"no mailbag", {"none.bag", "out/env.txt"}, "\n none.bag IS NOT A VALID INPUT FILE \n"},
         {"key below zero", {"mail.bag", "out/env.txt", "0", "\xff"},
          "\nINVALID KEY: ITS CHARACTER CODES ADD UP BELOW ZERO\n"}},
        {"uxed.txt", "out/env.txt"});

    // A file without any bag is read to its end: nothing written, status 1.
    const RunResult r = unpack("no bag here\r\n<START OF BAG>   \r\n");
    EXPECT_EQ(r.output, "Didn't find <START OF BAG>\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(file_exists(dir / "uxed.txt"));

    // An empty inbox holds no mail, which is no failure.
    for (const std::string empty : {"", "\r\n\n\r\n", "\x1a", "\r\n\x1a" "after the end of the text"}) {
        const RunResult none = unpack(empty);
        EXPECT_EQ(none.output, "");
        EXPECT_EQ(none.status, 0);
        EXPECT_FALSE(file_exists(dir / "uxed.txt"));
        EXPECT_FALSE(file_exists(dir / "out/env.txt"));
    }
}

TEST_F(Opensack, BagsCutShort)
{
    struct Case {
        const char* name;
        std::string file;
        std::string output;
        std::string envelopes;
    };
    const Case cases[] = {
        {"no envelope marker", dos_lines({"<START OF BAG>", "info", "SUBJECT: x"}),
         "Didn't find <START OF ENVELOPES>\n", ""},
        {"ends in the envelopes", dos_lines({"<START OF BAG>", "info", "<START OF ENVELOPES>", "SUBJECT: x"}),
         "Didn't find <START OF FILES>\n", "SUBJECT: x\r\n"},
        {"files marker with a blank", dos_lines({"<START OF BAG>", "info", "<START OF ENVELOPES>",
                                                 "<START OF FILES> ", "<END OF BAG>"}),
         "Didn't find <START OF FILES>\n", "<START OF FILES> \r\n<END OF BAG>\r\n"},
        {"ends in the files section",
         dos_lines(join({{"<START OF BAG>", "info", "<START OF ENVELOPES>", "TO: y", "<START OF FILES>"},
                         kAbc, {"<FILE/BIN:cut.bin>", "<RECORD=TYPE2>", "HF9SHF9SHF9S", "<END OF BAG> "}})),
         // The marker with a blank is a data line: the section never ends.
         "File cut short, not written: out/cut.bin\nDidn't find <END OF BAG>\n", "TO: y\r\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "out/env.txt");
        const RunResult r = unpack(c.file);
        EXPECT_EQ(r.output, c.output) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(read_file(dir / "uxed.txt"), "info\r\n") << c.name;
        // An envelope file that the failed run made and left empty goes.
        if (c.envelopes.empty())
            EXPECT_FALSE(file_exists(dir / "out/env.txt")) << c.name;
        else
            EXPECT_EQ(out("env.txt"), c.envelopes) << c.name;
    }
    // The files that ended before stay; the cut one is not put in place.
    EXPECT_EQ(out("abc.bin"), "abc");
    EXPECT_FALSE(file_exists(dir / "out/cut.bin"));
}

TEST_F(Opensack, InfoAndEnvelopeFilesThatCannotBeOpened)
{
    write_file(dir / "mail.bag", bag("I", {"TO: x"}, kAbc));
    // A directory under the wanted name makes the open fail whatever rights the user running the
    // tests has, which permission bits would not do for root.
    std::filesystem::create_directory(dir / "out/adir");
    RunResult r = open({"mail.bag", "out/adir"});
    EXPECT_EQ(r.output, "Failed to open envelope file: out/adir\n");
    EXPECT_EQ(r.status, 1);
    // The envelope file is opened before the files section is unpacked, so its failure leaves no
    // carried file behind.
    EXPECT_FALSE(file_exists(dir / "out/abc.bin"));

    // Neither may be the mailbag itself.
    const std::string mailbag = read_file(dir / "mail.bag");
    r = open({"mail.bag", "mail.bag"});
    EXPECT_EQ(r.output, "Failed to open envelope file: mail.bag\n");
    EXPECT_EQ(r.status, 1);
    // Under the name uxed.txt the mailbag is what the info file would replace; the run has to
    // refuse it and leave its bytes as they were.
    std::filesystem::rename(dir / "mail.bag", dir / "uxed.txt");
    r = open({"uxed.txt", "out/env.txt"});
    EXPECT_EQ(r.output, "Failed to open uxed.txt...\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "uxed.txt"), mailbag);

    std::filesystem::rename(dir / "uxed.txt", dir / "mail.bag");
    std::filesystem::create_directory(dir / "uxed.txt");
    r = open({"mail.bag", "out/env.txt"});
    EXPECT_EQ(r.output, "Failed to open uxed.txt...\n");
    EXPECT_EQ(r.status, 1);
    // The info file comes first: when it cannot be opened, the envelope file is not even created.
    EXPECT_FALSE(file_exists(dir / "out/env.txt"));
}

TEST_F(Opensack, GoesOnWithoutALogThatCannotBeOpened)
{
    std::filesystem::create_directory(dir / "out/opensack.log");
    // Two bags mean two log entries, so neither the first failure nor the second may stop the
    // unpacking. Unlike the info and envelope files, a log that cannot be opened gives no message
    // and leaves the status at 0.
    const RunResult r = unpack(bag("I", {"SUBJECT: s"}, kAbc) + bag("J", {}, kAbcd));
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(out("abc.bin"), "abc");
    EXPECT_EQ(out("abcd.bin"), "abcd");
}

TEST_F(Opensack, FilesSectionStates)
{
    // The older text is longer than "abc", so anything left of it would show if the file were
    // written over in place.
    write_file(dir / "out/abc.bin", "an older file of the same name");
    std::filesystem::create_directory(dir / "out/sub");
    // The sections stand in one bag so that each has to leave the reader ready for the next one.
    // The DOS path in the first header is cut to its last part, which is why the file lands in
    // out/ as abc.bin.
    const Lines files = join({
        {"stray line outside any section", "HF9S|"},
        {"<FILE/BIN:C:\\IN\\abc.bin>", "ignored between header and record", "<RECORD=TYPE2>", "HF9S|"},
        // A data line is data whatever it begins with; an empty line ends
        // the data, and lines after it are outside any section.
        {"<FILE/BIN:odd.bin>", "<RECORD=TYPE2>", "<FILE/BIN:x>", "", "HF9S|"},
        // A directory of that name: the message, and the data are dropped.
        {"<FILE/BIN:sub>", "<RECORD=TYPE2>", "HF9SHF9S", "HF9S|"},
        // Files that must not be replaced.
        {"<FILE/BIN:env.txt>", "<RECORD=TYPE2>", "HF9S|"},
        {"<FILE/BIN:opensack.log>", "<RECORD=TYPE2>", "HF9S|"},
        {"<FILE/BIN:damaged.bin>", "<RECORD=TYPE2>", "HF9SHF", "HF9S|"},
        {"<FILE/FIX:abcd.bin>", "<RECORD=TYPE3>", "HF9SI000}"},
    });
    const RunResult r = unpack(bag("I", {"TO: x"}, files));
    EXPECT_EQ(r.output, "Failed to open file: out/sub\n"
                        "Failed to open file: out/env.txt\n"
                        "Failed to open file: out/opensack.log\n"
                        "Damaged data line in file: out/damaged.bin\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(out("abc.bin"), "abc");
    // The line taken as data, <FILE/BIN:x>, has 12 characters, which are 3 groups of 4 and so 9
    // bytes.
    EXPECT_EQ(out("odd.bin").size(), 9u);
    EXPECT_EQ(out("env.txt"), "TO: x\r\n");
    EXPECT_EQ(out("opensack.log").find("abc"), std::string::npos);
    // The damaged line has 6 characters: one whole group, giving "abc", and 2 left over that
    // cannot be decoded. The next line adds its own "abc", and the file is put in place in spite
    // of the message.
    EXPECT_EQ(out("damaged.bin"), "abcabc");
    EXPECT_EQ(out("abcd.bin"), "abcd");

    // The mailbag itself is never written over either.
    write_file(dir / "out/mail.bag", bag("I", {}, {"<FILE/BIN:mail.bag>", "<RECORD=TYPE2>", "HF9S|"}));
    const RunResult self = open({"out/mail.bag", "out/env.txt"});
    EXPECT_EQ(self.output, "Failed to open file: out/mail.bag\n");
    EXPECT_NE(out("mail.bag").find("<START OF BAG>"), std::string::npos);
}

TEST_F(Opensack, EndOfBagInsideDataDropsTheCutFile)
{
    write_file(dir / "out/a.bin", "older");
    // The data of a.bin have no closing "|", so the end marker of the first bag arrives while data
    // are still expected. It must end both the file and the bag, or the second bag would be taken
    // for data.
    const std::string file =
        bag("I", {}, {"<FILE/BIN:a.bin>", "<RECORD=TYPE2>", "HF9SHF9S"}) + bag("J", {}, kAbc);
    const RunResult r = unpack(file);
    EXPECT_EQ(r.output, "File cut short, not written: out/a.bin\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(out("a.bin"), "older");
    EXPECT_EQ(out("abc.bin"), "abc");
}

TEST_F(Opensack, KeepEncodedModeWritesFragments)
{
    // The table reaches envelope lines, header and record lines and the
    // decoded body, never the data lines copied into a fragment.
    const std::string program = tool_fixture::copy_with_table(
        tool_fixture::opensack(), dir.str(),
        tool_fixture::table_bytes({{'x', 'y'}, {'Q', 'R'}, {'i', 'I'}, {'Z', 0}}));
    const Lines files = join({kBody, {"<FILE/BIN:x.dat>", "<RECORD=TYPE2>", "QQQQ|"}});
    write_file(dir / "mail.bag", bag("info", {"SUBJECT: xQ", "Zap"}, files));
    const RunResult r = open({"mail.bag", "out/env.txt", "1"}, program);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    // x becomes y and Q becomes R. Z maps to zero, which ends a line at that place: "Zap" has
    // nothing left before it, so no line is written for it.
    EXPECT_EQ(out("env.txt"), "SUBJECT: yR\r\n");
    // The body is decoded even in this mode. The table changes its name, txt to tyt, as well as
    // its text, Hi to HI.
    EXPECT_EQ(out("body.tyt"), "HI\r\n\x1a");
    // The x in the header is translated, yet QQQQ stays although Q maps to R: changed data
    // characters would decode to other bytes later.
    EXPECT_EQ(out("y.dat"), dos_lines({"<FILE/BIN:y.dat>", "<RECORD=TYPE2>", "QQQQ|"}));
}

TEST_F(Opensack, DecodeOptionIsReadAsANumber)
{
    const std::string fragment = dos_lines(kAbc);
    // The leading number counts and the rest is ignored, as atoi does it: " +1" gives 1, "2junk"
    // gives 2, and "0x1" stops at the x and gives 0. Any value other than 0, a negative one too,
    // keeps the sections encoded.
    const std::pair<std::string, bool> cases[] = {
        {"0", false}, {"1", true}, {" +1", true}, {"-3", true}, {"abc", false}, {"0x1", false},
        {"", false}, {"2junk", true}};
    for (const auto& [option, keeps] : cases) {
        // Without this, a run that wrote nothing could pass on the file of the option before.
        std::filesystem::remove(dir / "out/abc.bin");
        ASSERT_EQ(unpack(bag("I", {}, kAbc), {option}).status, 0);
        EXPECT_EQ(out("abc.bin"), keeps ? fragment : "abc") << "option '" << option << "'";
    }
}

TEST_F(Opensack, KeepEncodedSectionsEndAtEveryTail)
{
    // A foreign section ending in DEL, and a body cut short by the end of its
    // bag: neither may swallow or decode what follows.
    const std::string file =
        bag("I", {}, join({{"<FILE/BIN:del.bin>", "<RECORD=TYPE2>", "HF9S\x7f"}, kAbc})) +
        bag("J", {}, {"<FILE/BOD:cut.txt>", "<RECORD=TYPE1>", "B6T="}) + bag("K", {}, kAbcd);
    const RunResult r = unpack(file, {"1"});
    EXPECT_EQ(r.output, "File cut short, not written: out/cut.txt\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(out("del.bin"), dos_lines({"<FILE/BIN:del.bin>", "<RECORD=TYPE2>", "HF9S\x7f"}));
    EXPECT_EQ(out("abc.bin"), dos_lines(kAbc));
    EXPECT_FALSE(file_exists(dir / "out/cut.txt"));
    EXPECT_EQ(out("abcd.bin"), dos_lines(kAbcd));
}

TEST_F(Opensack, ReplacedFilesKeepTheirPermissionBits)
{
    // A carried file that replaces another keeps the old file's bits; a new
    // one gets the usual bits, and no file is left beside them.
    namespace fs = std::filesystem;
    write_file(dir / "out/abc.bin", "old");
    // These bits are 0640. With the common mask 022 a new file would get 0644, so the check can
    // tell kept bits from fresh ones.
    fs::permissions(dir / "out/abc.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const RunResult r = unpack(bag("I", {"TO: x"}, join({kAbc, kAbcd})));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(out("abc.bin"), "abc");
    EXPECT_EQ(fs::status(dir / "out/abc.bin").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The mask can be read only by setting it, so it is set to 0 and put back at once; files
    // created in between would be open to everyone.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(dir / "out/abcd.bin").permissions(), static_cast<fs::perms>(0666 & ~mask));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "out"))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. The whole list is compared, so a temporary file
    // left in out/ would fail the test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"abc.bin", "abcd.bin", "env.txt", "opensack.log"}));
}

TEST_F(Opensack, FailedWritesAreReported)
{
    // 7000 lines of zero groups make 336000 bytes, more than the limit.
    Lines files = {"<FILE/BIN:big.bin>", "<RECORD=TYPE2>"};
    files.insert(files.end(), 7000, std::string(64, '0'));
    // Closes the data of the big file on a line of its own, so that the next section starts
    // cleanly after the failure.
    files.push_back("|");
    files.insert(files.end(), kAbc.begin(), kAbc.end());
    write_file(dir / "mail.bag", bag("I", {"TO: x"}, files));
    // The limit of 200000 bytes lies below the 336000 of big.bin and far above the other files, so
    // that one alone fails.
    const RunResult r = tool_fixture::run_with_file_limit(
        {tool_fixture::opensack(), "mail.bag", "out/env.txt"}, dir.str(), 200000);
    EXPECT_EQ(r.output, "Failed to write file: out/big.bin (File too large)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(out("abc.bin"), "abc") << "the run goes on with the next file";
    EXPECT_FALSE(testing_support::file_exists(dir / "out/big.bin")) << "no half file where none stood";
    // Where a file stood, it stays as it was.
    write_file(dir / "out/big.bin", "old");
    const RunResult again = tool_fixture::run_with_file_limit(
        {tool_fixture::opensack(), "mail.bag", "out/env.txt"}, dir.str(), 200000);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(out("big.bin"), "old");

    // The envelope file is written the same way: the rest of the run goes on.
    write_file(dir / "mail.bag", bag("I", {std::string(100, 'a'), std::string(100, 'b')}, kAbcd));
    // Each envelope line takes 102 bytes with its line end: the first fits under the limit of 150,
    // both together, 204 bytes, do not.
    const RunResult envelope = tool_fixture::run_with_file_limit(
        {tool_fixture::opensack(), "mail.bag", "out/new.txt"}, dir.str(), 150);
    EXPECT_EQ(envelope.output, "Failed to write file: out/new.txt (File too large)\n");
    EXPECT_EQ(envelope.status, 1);
    EXPECT_EQ(out("abcd.bin"), "abcd");
}

} // namespace
