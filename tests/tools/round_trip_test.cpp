// Carried files through both programs: packsack into a mailbag, opensack
// back out. Binary files come back exactly; text files come back by the
// text rules (CR LF line ends, one closing Ctrl-Z); keep-encoded fragments
// go into a new bag unchanged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_fixture.h"

namespace {

using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;
using tool_fixture::dos_lines;

// Each test puts input files and a list of entries into a temporary directory, runs the pack
// program and then the open program there as child processes, and compares the files that arrive
// with the ones that went in. pass() makes the plain trip from "in" to "out" through mail.bag;
// tests with special paths, keys or options start the programs themselves. Packing has to come
// first, because the opener reads the bag that the packer left. A Carried is one such input, its
// file name and its exact bytes.
struct Carried {
    std::string name;
    std::string bytes;
};

// GoogleTest builds a new fixture object for each test, so no test sees the bags or logs of
// another.
class RoundTrip : public ::testing::Test {
protected:
    // Members are built before this body runs, so dir is ready when its two folders are made.
    RoundTrip()
    {
        std::filesystem::create_directory(dir / "in");
        std::filesystem::create_directory(dir / "out");
    }

    // Packs the files under their entries from "in" and unpacks the bag
    // into "out", both with the same optional key.
    void pass(const std::vector<std::string>& entries, const std::vector<Carried>& files,
              const std::vector<std::string>& key = {}, const std::string& pack_program = tool_fixture::packsack(),
              const std::string& open_program = tool_fixture::opensack())
    {
        for (const Carried& f : files)
            write_file(dir / ("in/" + f.name), f.bytes);
        // The list lies beside the files it names, and the entries name them without a directory.
        write_file(dir / "in/env.lst", dos_lines(entries));
        std::vector<std::string> pack = {pack_program, "info", "in/env.lst", "mail.bag"};
        // The "0" asks for decoded attachments, where the keep-encoded test passes "1". It also
        // has to be there to put the key in its place, after it.
        std::vector<std::string> open = {open_program, "mail.bag", "out/env.txt", "0"};
        // An empty key vector adds no argument at all, which is not the same as passing an empty
        // string as the key.
        pack.insert(pack.end(), key.begin(), key.end());
        open.insert(open.end(), key.begin(), key.end());
        const RunResult packed = testing_support::run_split(pack, dir.str());
        // A failed ASSERT returns from the function it stands in, so pass() must stay void, and
        // the calling test runs on after it.
        ASSERT_EQ(packed.status, 0) << packed.output;
        // A good run prints nothing, so even a warning with status 0 fails here.
        ASSERT_EQ(packed.output, "");
        const RunResult opened = testing_support::run_split(open, dir.str());
        ASSERT_EQ(opened.status, 0) << opened.output;
        ASSERT_EQ(opened.output, "");
    }

    std::string out(const std::string& name) { return read_file(dir / ("out/" + name)); }

    // Also the working directory of both programs, so the relative paths in their arguments start
    // here.
    TempDir dir;
};

std::vector<Carried> binary_files()
{
    // The fixed seed gives the same files on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Carried> files;
    // The sizes begin with the empty file, lie on and beside 48, 96 and 192, and go past 64 KiB.
    for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 47u, 48u, 95u, 96u, 97u, 191u, 192u, 193u,
                             1000u, 65543u, 300001u}) {
        std::string random;
        for (std::size_t i = 0; i < size; ++i)
            random.push_back(static_cast<char>(byte(rng)));
        files.push_back({"random" + std::to_string(size), random});
        // Runs of every length up to 200 that cross block and line ends.
        std::string runs;
        // The run length n goes 1, 2, up to 200 and then back to 1, and about a third of the runs
        // are zeros. For size 5 the runs of 1, 2 and 3 give 6 bytes, which the resize cuts to 5.
        for (std::size_t n = 1; runs.size() < size; n = n % 200 + 1)
            runs.append(n, static_cast<char>(byte(rng) % 3 == 0 ? 0 : byte(rng)));
        runs.resize(size);
        files.push_back({"runs" + std::to_string(size), runs});
    }
    std::string all;
    // The counter is an int because an unsigned char could never reach 256 and end the loop.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    files.push_back({"all_bytes", all + all});
    // The length 10 is given because the text holds a zero byte, where a plain literal would end.
    files.push_back({"ctrl_z_and_crs", std::string("\x1a\r\n\r\r\n\n\x1a\0\xff", 10)});
    return files;
}

TEST_F(RoundTrip, BinaryFilesComeBackExactly)
{
    const std::vector<Carried> files = binary_files();
    std::vector<std::string> entries;
    // Random and runs files alternate in the list, so the random ones travel as FILE/FIX and the
    // runs as FILE/BIN.
    for (std::size_t i = 0; i < files.size(); ++i)
        entries.push_back((i % 2 ? "FILE/BIN:" : "FILE/FIX:") + files[i].name);

    // The first element spells out its type because the loop deduces the type of the list from it;
    // bare braces alone give it nothing to deduce from. The keys are none, one letter, one with
    // blanks and one byte above 127.
    for (const std::vector<std::string>& key :
         {std::vector<std::string> {}, {"A"}, {"a longer key, with blanks"}, {"\xe4"}}) {
        pass(entries, files, key);
        for (const Carried& f : files)
            ASSERT_EQ(out(f.name), f.bytes) << f.name << " key " << (key.empty() ? "none" : key[0]);
    }
}

TEST_F(RoundTrip, LongNamesAndDirectoriesAreUsedWhole)
{
    // Longer than the names, directories and entries that the DOS tools had
    // room for.
    const std::string deep = "in/" + std::string(70, 'd') + "/" + std::string(70, 'e');
    std::filesystem::create_directories(dir / deep);
    std::filesystem::create_directories(dir / ("out/" + std::string(80, 'o')));
    const std::string name = std::string(60, 'n') + ".bin";
    write_file(dir / (deep + "/" + name), "whole");
    // The entry gives a DOS path that does not exist here, so the file must be found by its last
    // part beside the list. The entry has 9 + 3 + 90 + 1 + 64 = 167 characters.
    write_file(dir / (deep + "/env.lst"), dos_lines({"FILE/BIN:C:\\" + std::string(90, 'p') + "\\" + name}));
    ASSERT_EQ(testing_support::run_split({tool_fixture::packsack(), "i", deep + "/env.lst", "mail.bag"}, dir.str()).status, 0);
    // The attachment is expected in the directory of the envelope file, not in the working
    // directory.
    const std::string envelope = "out/" + std::string(80, 'o') + "/env.txt";
    const RunResult r = testing_support::run_split({tool_fixture::opensack(), "mail.bag", envelope}, dir.str());
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(read_file(dir / ("out/" + std::string(80, 'o') + "/" + name)), "whole");
}

TEST_F(RoundTrip, DirectoriesWithBlanksAreTheirOwn)
{
    // Cut at its first blank, "in/my mail/env.lst" would name the directory
    // "in/": the decoys there must be neither carried nor replaced.
    std::filesystem::create_directories(dir / "in/my mail");
    std::filesystem::create_directories(dir / "out/my box");
    write_file(dir / "in/my mail/x.bin", "the right one");
    write_file(dir / "in/x.bin", "decoy");
    write_file(dir / "out/x.bin", "untouched");
    write_file(dir / "in/my mail/env.lst", dos_lines({"FILE/BIN:x.bin"}));
    ASSERT_EQ(testing_support::run_split({tool_fixture::packsack(), "i", "in/my mail/env.lst", "mail.bag"},
                                   dir.str()).status, 0);
    const RunResult r =
        testing_support::run_split({tool_fixture::opensack(), "mail.bag", "out/my box/env.txt"}, dir.str());
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(read_file(dir / "out/my box/x.bin"), "the right one");
    EXPECT_EQ(read_file(dir / "out/x.bin"), "untouched");
    // The logs follow the same rule and must land beside the list and the envelope.
    EXPECT_TRUE(testing_support::file_exists(dir / "in/my mail/packsack.log"));
    EXPECT_TRUE(testing_support::file_exists(dir / "out/my box/opensack.log"));
}

TEST_F(RoundTrip, AnotherKeyDecodesWrongBytesSilently)
{
    pass({"FILE/BIN:x"}, {{"x", "the bag holds no mark of its key"}}, {"A"});
    // This run writes x into the same "out" folder. pass() had left the right text there, so the
    // last check also shows that the file was replaced.
    const RunResult r = testing_support::run_split(
        {tool_fixture::opensack(), "mail.bag", "out/other.txt", "0", "B"}, dir.str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_NE(out("x"), "the bag holds no mark of its key");
}

TEST_F(RoundTrip, TextFilesComeBackByTheTextRules)
{
    std::string long_text, long_expected;
    for (int i = 0; i < 400; ++i) {
        const std::string words = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 70), '=');
        long_text += words + (i % 3 ? "\n" : "\r\n");
        long_expected += words + "\r\n";
    }
    struct Case {
        std::string name;
        std::string text;
        std::string expected;
    };
    // Several CRs before an LF become one, a CR without LF stays, and a missing last line end is
    // not added. Text after a Ctrl-Z is lost; that literal is split because "\x1a" would take the
    // following "a" and "f" as more hex digits.
    const Case cases[] = {
        {"lf.txt", "a\nb\n", "a\r\nb\r\n\x1a"},
        {"crlf.txt", "a\r\nb\r\n", "a\r\nb\r\n\x1a"},
        {"crcrlf.txt", "a\r\r\nb\r\r\n", "a\r\nb\r\n\x1a"},
        {"lonecr.txt", "lone\rcr", "lone\rcr\x1a"},
        {"ctrlz.txt", "before\x1a" "after\n", "before\x1a"},
        {"high.txt", "\xe9t\xe9 \x80\xff\r\n", "\xe9t\xe9 \x80\xff\r\n\x1a"},
        {"empty.txt", "", "\x1a"},
        {"zeros.txt", std::string(300, '\0') + "\n", std::string(300, '\0') + "\r\n\x1a"},
        {"long.txt", long_text, long_expected + "\x1a"},
    };
    std::vector<std::string> entries;
    std::vector<Carried> files;
    const char* kinds[] = {"FILE/TEX:", "FILE/BOD:", "FILE/ASC:", "FILE/DX:", "FILE/PS:", "FILE/AF:"};
    // With nine cases and six kinds, each kind is used, and the first three twice.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        entries.push_back(kinds[i % std::size(kinds)] + cases[i].name);
        files.push_back({cases[i].name, cases[i].text});
    }
    for (const std::vector<std::string>& key : {std::vector<std::string> {}, {"key"}}) {
        pass(entries, files, key);
        for (const Case& c : cases)
            EXPECT_EQ(out(c.name), c.expected) << c.name;
    }
}

TEST_F(RoundTrip, TranslationTablesOnBothSides)
{
    // packsack writes 'e' as 0x82 and opensack turns 0x82 back into 'e'.
    const std::string packer = tool_fixture::copy_with_table(
        tool_fixture::packsack(), dir.str(), tool_fixture::table_bytes({{'e', 0x82}}));
    const std::string opener = tool_fixture::copy_with_table(
        tool_fixture::opensack(), dir.str(), tool_fixture::table_bytes({{0x82, 'e'}}));
    // Translated on both sides, b.bin would come back as "heree": 'e' to 0x82 and back, and its
    // own 0x82 to 'e' as well.
    pass({"SUBJECT: see here", "FILE/TEX:t.txt", "FILE/BIN:b.bin"},
         {{"t.txt", "three\nlines\nhere\n"}, {"b.bin", "here\x82"}}, {}, packer, opener);

    // The envelope is readable in the bag, so the packer's half of the translation can be seen
    // alone.
    EXPECT_NE(read_file(dir / "mail.bag").find("SUBJECT: s\x82\x82 h\x82r\x82\r\n"), std::string::npos);
    EXPECT_EQ(out("env.txt"), dos_lines({"SUBJECT: see here", "FILE/TEX:t.txt", "FILE/BIN:b.bin"}));
    EXPECT_EQ(out("t.txt"), "three\r\nlines\r\nhere\r\n\x1a");
    EXPECT_EQ(out("b.bin"), "here\x82") << "binary files are never translated";
}

TEST_F(RoundTrip, KeepEncodedFragmentsGoIntoANewBagUnchanged)
{
    std::string data;
    for (std::size_t i = 0; i < 5000; ++i)
        data.push_back(static_cast<char>(i % 7 == 0 ? 0 : (i * 31) % 256));
    write_file(dir / "in/body.txt", "Dear Bob,\r\nsee the attachments.\r\n");
    write_file(dir / "in/data.bin", data);
    write_file(dir / "in/notes.txt", "first\nsecond\n");
    write_file(dir / "in/env.lst", dos_lines({"TO: bob", "FILE/BOD:body.txt", "FILE/BIN:data.bin",
                                              "FILE/TEX:notes.txt", "<END OF MESSAGE>"}));
    ASSERT_EQ(testing_support::run_split({tool_fixture::packsack(), "one", "in/env.lst", "first.bag"}, dir.str()).status, 0);
    // With "1" the body is still decoded, but the attachments stay as their bag sections. The
    // header line is 19 characters and CR LF, the 21 bytes compared below.
    ASSERT_EQ(testing_support::run_split({tool_fixture::opensack(), "first.bag", "out/env.txt", "1"}, dir.str()).status, 0);
    EXPECT_EQ(out("body.txt"), "Dear Bob,\r\nsee the attachments.\r\n\x1a");
    EXPECT_EQ(out("data.bin").substr(0, 21), "<FILE/BIN:data.bin>\r\n");

    // Pass the fragments on in a new bag: the body again as a file, the
    // attachments under entries of another type, which must not matter.
    write_file(dir / "out/env.lst", dos_lines({"TO: carol", "FILE/BOD:body.txt", "FILE/FIX:data.bin",
                                               "FILE/BIN:notes.txt"}));
    ASSERT_EQ(testing_support::run_split({tool_fixture::packsack(), "two", "out/env.lst", "second.bag"}, dir.str()).status, 0);
    const std::string first = read_file(dir / "first.bag");
    const std::string second = read_file(dir / "second.bag");
    // Compares from the first attachment to the end marker, leaving out the info line, envelope
    // and body. A bag without that header makes substr throw, so two missing sections cannot pass
    // as equal.
    const auto sections = [](const std::string& bag) {
        const std::size_t from = bag.find("<FILE/BIN:data.bin>");
        return bag.substr(from, bag.find("<END OF BAG>") - from);
    };
    EXPECT_EQ(sections(second), sections(first));

    std::filesystem::create_directory(dir / "back");
    ASSERT_EQ(testing_support::run_split({tool_fixture::opensack(), "second.bag", "back/env.txt"}, dir.str()).status, 0);
    EXPECT_EQ(read_file(dir / "back/data.bin"), data);
    // The entry called notes.txt FILE/BIN, yet it comes back by the text rules, because the type
    // in the kept fragment decides.
    EXPECT_EQ(read_file(dir / "back/notes.txt"), "first\r\nsecond\r\n\x1a");
}

} // namespace
