// Every bag that packsack writes, opensack reads back whole: lists that
// would make a bag a reader cuts short or loses files in (marker lines,
// entries too long to read back or under a temporary file's name) are
// refused with nothing written; long lines, a mailbag or envelope file
// that ends in a DOS editor's Ctrl-Z, and fragments with long or unusual
// headers come back as they went in.
#include <gtest/gtest.h>

#include <filesystem>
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
using Lines = std::vector<std::string>;

const Lines kMarkers = {"<START OF BAG>", "<START OF ENVELOPES>", "<START OF FILES>", "<END OF BAG>"};

class ReadBack : public ::testing::Test {
protected:
    ReadBack() { std::filesystem::create_directories(dir / "out"); }

    RunResult tool(const std::string& program, std::vector<std::string> args)
    {
        args.insert(args.begin(), program);
        RunResult r = testing_support::run_split(args, dir.str());
        EXPECT_FALSE(r.timed_out);
        return r;
    }

    // Packs `list` (with a file "x.bin" beside it) into "mail.bag".
    RunResult pack(const Lines& list, const std::string& info = "info")
    {
        write_file(dir / "list.txt", dos_lines(list));
        write_file(dir / "x.bin", "carried");
        return tool(tool_fixture::packsack(), {info, "list.txt", "mail.bag"});
    }

    // Unpacks "mail.bag" into "out", which must go without a word.
    void expect_unpacked(const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args = {"mail.bag", "out/env.txt"};
        args.insert(args.end(), more.begin(), more.end());
        const RunResult r = tool(tool_fixture::opensack(), args);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(r.status, 0);
    }

    std::string out(const std::string& name) { return read_file(dir / ("out/" + name)); }

    // Checks that a refused run printed `message` and changed neither the
    // mailbag nor the log, which held one bag before.
    void expect_refused(const RunResult& r, const std::string& message, const std::string& bag_before,
                        const std::string& log_before)
    {
        EXPECT_EQ(r.output, "\n list.txt " + message + " \n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(dir / "mail.bag"), bag_before);
        EXPECT_EQ(read_file(dir / "packsack.log"), log_before);
    }

    TempDir dir;
};

// A marker line among the envelope lines would end the section or the bag
// there for a reader: the message and the file after it would be lost.
// Lines that only look like markers travel and come back.
TEST_F(ReadBack, MarkerLinesInTheListAreRefusedAndLookAlikesComeBack)
{
    ASSERT_EQ(pack({"TO: FIRST"}).status, 0);
    const std::string bag = read_file(dir / "mail.bag");
    const std::string log = read_file(dir / "packsack.log");
    for (const std::string& marker : kMarkers) {
        const RunResult r = pack({"TO: A", marker, "SUBJECT: after it", "FILE/BIN:x.bin"});
        expect_refused(r, "HOLDS A LINE THAT IS A BAG MARKER: " + marker, bag, log);

        std::filesystem::remove(dir / "mail.bag");
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        Lines alike = {"TO: A", marker + " ", " " + marker, "SUBJECT: after it", "FILE/BIN:x.bin"};
        ASSERT_EQ(pack(alike).status, 0) << marker;
        expect_unpacked();
        EXPECT_EQ(out("env.txt"), dos_lines(alike)) << marker;
        EXPECT_EQ(out("x.bin"), "carried") << marker;
        write_file(dir / "mail.bag", bag);
        write_file(dir / "packsack.log", log);
    }
    // The info text is one more line that readers look at.
    for (const char* info : {"<start of files>", "<END OF BAG>"}) {
        const RunResult r = pack({"TO: A"}, info);
        EXPECT_EQ(r.output, "\n INFO TEXT MAY NOT BE A BAG MARKER \n") << info;
        EXPECT_EQ(r.status, 1) << info;
        EXPECT_EQ(read_file(dir / "mail.bag"), bag) << info;
    }
}

// opensack reads a header line of at most 199 characters whole, and writes
// no file under a temporary file's name; an entry split at '*' must give
// entries. packsack refuses a list with any other entry, and carries one
// at the limit.
TEST_F(ReadBack, EntriesThatCouldNotBeReadBackAreRefused)
{
    ASSERT_EQ(pack({"TO: FIRST"}).status, 0);
    const std::string bag = read_file(dir / "mail.bag");
    const std::string log = read_file(dir / "packsack.log");
    const std::string at_limit = "FILE/BIN:" + std::string(182, 'd') + "/x.bin";
    ASSERT_EQ(at_limit.size(), 197u);
    struct Case {
        std::string entry;
        std::string message;
    };
    const Case cases[] = {
        {at_limit + "x", "HOLDS AN ENTRY OF MORE THAN 197 CHARACTERS"},
        {"FILE/BIN:x.bin*" + at_limit + "x", "HOLDS AN ENTRY OF MORE THAN 197 CHARACTERS"},
        {"FILE/BIN:x.bin*x.bin", "HOLDS AN ENTRY THAT A * SPLITS INTO A PART THAT IS NO ENTRY: x.bin"},
        // An empty part would name the list's folder itself.
        {"FILE/BIN:x.bin*", "HOLDS AN ENTRY THAT A * SPLITS INTO A PART THAT IS NO ENTRY: FILE/BIN:x.bin*"},
        {"FILE/BIN:x.bin**FILE/TEX:x.bin",
         "HOLDS AN ENTRY THAT A * SPLITS INTO A PART THAT IS NO ENTRY: FILE/BIN:x.bin**FILE/TEX:x.bin"},
        {"FILE/BIN:mailbag-tmp.1.abcdef", "HOLDS AN ENTRY NAMED LIKE A TEMPORARY FILE: FILE/BIN:mailbag-tmp.1.abcdef"},
    };
    for (const Case& c : cases)
        expect_refused(pack({"TO: A", c.entry}), c.message, bag, log);

    std::filesystem::remove(dir / "mail.bag");
    ASSERT_EQ(pack({"TO: A", at_limit, "FILE/BIN:x.bin*FILE/TEX:x.bin"}).status, 0);
    expect_unpacked();
    EXPECT_EQ(out("env.txt"), dos_lines({"TO: A", at_limit, "FILE/BIN:x.bin*FILE/TEX:x.bin"}));
    EXPECT_EQ(out("x.bin"), "carried\x1a") << "the last of the two sections, as text";
}

// Lines longer than a reader's pieces are written whole; what stands in
// them past the first piece is neither a marker nor an entry.
TEST_F(ReadBack, LongLinesHideNoMarkers)
{
    const Lines list = {"SUBJECT: " + std::string(190, 's') + "<START OF BAG>",
                        "TO: " + std::string(195, 't') + "<START OF FILES>", "FILE/BIN:x.bin"};
    for (const std::string info_end : {"<START OF ENVELOPES>", "<START OF BAG>"}) {
        std::filesystem::remove(dir / "mail.bag");
        std::filesystem::remove(dir / "out/env.txt");
        std::filesystem::remove(dir / "out/opensack.log");
        ASSERT_EQ(pack(list, std::string(79, 'i') + info_end).status, 0);
        expect_unpacked();
        EXPECT_EQ(out("env.txt"), dos_lines(list)) << info_end;
        EXPECT_EQ(read_file(dir / "uxed.txt"), std::string(79, 'I')) << info_end;
        EXPECT_EQ(out("x.bin"), "carried");
        EXPECT_NE(out("opensack.log").find("\r\n" + list[0] + "\r\n"), std::string::npos)
            << "a long subject is logged whole";
    }
}

// A DOS editor ends a file with Ctrl-Z, where every reader stops: appending
// drops it first, and a failed run puts it back. One with text after it
// hides that text and everything appended, so packsack adds no bag.
TEST_F(ReadBack, ACtrlZThatEndsAFileIsDroppedBeforeAppending)
{
    ASSERT_EQ(pack({"TO: FIRST"}, "first").status, 0);
    const std::string first = read_file(dir / "mail.bag");
    write_file(dir / "mail.bag", first + "\x1a\x1a");
    write_file(dir / "out/env.txt", "OLD LINE\r\n\x1a");
    ASSERT_EQ(pack({"TO: SECOND", "FILE/BIN:x.bin"}, "second").status, 0);
    expect_unpacked();
    EXPECT_EQ(read_file(dir / "uxed.txt"), "SECOND\r\n");
    EXPECT_EQ(out("env.txt"), dos_lines({"OLD LINE", "TO: FIRST", "TO: SECOND", "FILE/BIN:x.bin"}));
    EXPECT_EQ(out("x.bin"), "carried");

    // A run that fails after its first bytes went out leaves the file as it was.
    std::string big;
    for (std::size_t i = 0; i < 2000000; ++i)
        big.push_back(static_cast<char>(i * 7919 % 251));
    write_file(dir / "big.bin", big);
    write_file(dir / "list.txt", dos_lines({"FILE/BIN:big.bin"}));
    write_file(dir / "mail.bag", first + "\x1a");
    const RunResult failed = tool_fixture::run_with_file_limit(
        {tool_fixture::packsack(), "i", "list.txt", "mail.bag"}, dir.str(), 1000000);
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_EQ(read_file(dir / "mail.bag"), first + "\x1a");

    write_file(dir / "mail.bag", first + "\x1a" "hidden\r\n");
    const RunResult r = pack({"TO: THIRD"});
    EXPECT_EQ(r.output, "\n mail.bag HOLDS A CTRL-Z BEFORE ITS END, WHERE EVERY READER STOPS; NO BAG IS ADDED \n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "mail.bag"), first + "\x1a" "hidden\r\n");
}

// opensack writes a fragment's header as the bag had it, with the entry's
// tabs and control characters and up to its limit of 199 characters: every
// such fragment is carried on as a fragment. One whose header names no
// file opensack may write is encoded like any file.
TEST_F(ReadBack, EveryFragmentOpensackWritesIsCarriedOnAsOne)
{
    const std::string long_name = std::string(150, 'n') + ".bin";
    const std::string control_name = "tab\there\x1b[1m.bin";
    for (const std::string& name : {long_name, control_name})
        write_file(dir / name, "attached " + name);
    ASSERT_EQ(pack({"TO: A", "FILE/BIN:" + long_name, "FILE/FIX:" + control_name}).status, 0);
    const std::string first = read_file(dir / "mail.bag");
    expect_unpacked({"1"});

    write_file(dir / "out/list.txt", dos_lines({"TO: B", "FILE/BIN:" + long_name, "FILE/BIN:" + control_name}));
    const RunResult again = tool(tool_fixture::packsack(), {"again", "out/list.txt", "again.bag"});
    ASSERT_EQ(again.status, 0) << again.output;
    const auto files_of = [](const std::string& bag) {
        const std::size_t from = bag.find("<START OF FILES>");
        return bag.substr(from, bag.find("<END OF BAG>") - from);
    };
    EXPECT_EQ(files_of(read_file(dir / "again.bag")), files_of(first));

    const std::string forged = "<FILE/BIN:mailbag-tmp.1.abcdef>\r\n<RECORD=TYPE2>\r\nHF9S|\r\n";
    write_file(dir / "out/forged.bin", forged);
    write_file(dir / "out/list.txt", dos_lines({"FILE/BIN:forged.bin"}));
    ASSERT_EQ(tool(tool_fixture::packsack(), {"i", "out/list.txt", "forged.bag"}).status, 0);
    std::filesystem::create_directory(dir / "back");
    const RunResult back = tool(tool_fixture::opensack(), {"forged.bag", "back/env.txt"});
    EXPECT_EQ(back.output, "");
    EXPECT_EQ(read_file(dir / "back/forged.bin"), forged);
}

} // namespace
