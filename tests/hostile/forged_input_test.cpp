// Inputs that try to turn a tool against its own files: a forwarded file
// that looks like a fragment but carries forged bag lines, and sweep
// entries whose file or companion is the mailbag itself.
#include <gtest/gtest.h>

#include <filesystem>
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

// GoogleTest builds a new fixture object for each test, so a test starts from a fresh tree. Within
// one test the loop passes share a box and must clear what they leave in it.
class ForgedInput : public hostile::HostileTree {};

// A full data line. The cases that spoil a full line keep to the same 64 characters (5 + 59, 63 +
// 1, 32 + 1 + 31), so its length alone does not give it away.
const std::string kData64(64, '0');

TEST_F(ForgedInput, OnlyAWellFormedFragmentIsCopiedAsItStands)
{
    struct Case {
        const char* name;
        std::string file;
    };
    // The header names f while the list entry names fwd.bin. A fragment copied as it stands would
    // unpack to out/f; one encoded under its entry unpacks to out/fwd.bin.
    const std::string head = "<FILE/BIN:f>\r\n<RECORD=TYPE2>\r\n";
    const std::vector<Case> cases = {
        {"a forged bag after the tail",
         head + "HF9S|\r\n<END OF BAG>\r\n<START OF BAG>\r\nX\r\n<START OF ENVELOPES>\r\nFILE/BIN:../decoy.txt\r\n"
                "<START OF FILES>\r\n<FILE/BIN:../decoy.txt>\r\n<RECORD=TYPE2>\r\nHF9S|\r\n"},
        {"a marker among the data", head + kData64 + "\r\n<END OF BAG>\r\n|\r\n"},
        {"a short data line before the last", head + "HF9S\r\n" + kData64 + "\r\n|\r\n"},
        {"a tail inside a full line", head + "HF9S|" + std::string(59, '0') + "\r\n|\r\n"},
        {"a control character in a data line", head + std::string(63, '0') + "\x1b\r\n|\r\n"},
        {"a lone CR in a data line", head + std::string(32, '0') + "\r" + std::string(31, '0') + "\r\n|\r\n"},
        {"a header without its closing bracket", "<FILE/BIN:f\r\n<RECORD=TYPE2>\r\nHF9S|\r\n"},
        {"a record line of the other spelling", "<FILE/BIN:f>\r\n<RECORDS>\r\nHF9S|\r\n"},
        {"no tail at all", head + kData64 + "\r\n"},
        {"a run group with a bad digit", head + "{0G&|\r\n"},
        {"text after the tail on its line", head + "HF9S|x\r\n"},
    };
    for (const Case& c : cases) {
        write_file(box("fwd.bin"), c.file);
        write_file(box("list.txt"), dos_lines({"TO: A", "FILE/BIN:fwd.bin"}));
        // packsack appends to a mailbag that exists, so the bag of the previous case would stay in
        // front and could satisfy the search below.
        std::filesystem::remove(box("mail.bag"));
        const auto packed = run_checked({tool_fixture::packsack(), "i", "list.txt", "mail.bag"});
        ASSERT_EQ(packed.status, 0) << c.name << packed.output;
        const std::string bag = read_file(box("mail.bag"));
        // Encoded under its own entry: the one bag, its one section.
        EXPECT_NE(bag.find("<START OF FILES>\r\n<FILE/BIN:fwd.bin>\r\n<RECORD=TYPE2>\r\n"), std::string::npos)
            << c.name;
        // Carried files land in the directory of the envelope file, here out.
        std::filesystem::create_directories(box("out"));
        const auto opened = run_checked({tool_fixture::opensack(), "mail.bag", "out/env.txt"});
        EXPECT_EQ(opened.status, 0) << c.name << opened.output;
        // A forged bag taken for a real one would show up here as further envelope lines.
        EXPECT_EQ(read_file(box("out/env.txt")), dos_lines({"TO: A", "FILE/BIN:fwd.bin"})) << c.name;
        EXPECT_EQ(read_file(box("out/fwd.bin")), c.file) << c.name;
        EXPECT_FALSE(file_exists(box("out/f"))) << c.name;
        std::filesystem::remove_all(box("out"));
    }
}

// The info text is one line of the bag: a line end in it would add lines
// of the caller's choosing (a forged bag), and a Ctrl-Z would end the
// mailbag for every reader, hiding this bag and every later one.
TEST_F(ForgedInput, AnInfoTextThatWouldEndItsLineIsRefused)
{
    // The last literal is split so that the hex escape ends at 1a; joined, the b would be read as
    // one more hex digit.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a forged bag after a line end",
         "hi\n<START OF ENVELOPES>\nTO: EVIL\n<START OF FILES>\n<END OF BAG>\n<START OF BAG>\nX"},
        {"a CR LF", "hi\r\nthere"},
        {"a Ctrl-Z", "a\x1a" "b"},
    };
    write_file(box("list.txt"), dos_lines({"TO: A"}));
    // Leaves a mailbag with one bag and a log in the box, so the snapshots below can show that a
    // refused run appends to neither.
    ASSERT_EQ(run_checked({tool_fixture::packsack(), "old", "list.txt", "mail.bag"}).status, 0);
    for (const auto& [name, info] : cases) {
        // Takes in the box too, which run_checked leaves out of its own comparison.
        const hostile::Tree before = hostile::snapshot(dir.path());
        const auto packed = run_checked({tool_fixture::packsack(), info, "list.txt", "mail.bag"});
        EXPECT_EQ(packed.status, 1) << name;
        EXPECT_EQ(packed.output, "\n INFO TEXT MAY NOT HOLD A LINE END OR CTRL-Z \n") << name;
        EXPECT_EQ(hostile::snapshot(dir.path()), before) << name;
    }
}

TEST_F(ForgedInput, KeepEncodedFilesPassOnUnchangedWithAnyKey)
{
    std::string data;
    // Every fifth byte is zero and the others spread over the byte range: i = 7 gives 259 % 256 =
    // 3.
    for (std::size_t i = 0; i < 3000; ++i)
        data.push_back(static_cast<char>(i % 5 == 0 ? 0 : (i * 37) % 256));
    data += std::string(200, 'z');   // run groups too
    write_file(box("data.bin"), data);
    write_file(box("list.txt"), dos_lines({"TO: A", "FILE/BIN:data.bin"}));
    // No key (offset 48), the lowest offset (32) and the highest (59).
    for (const std::string& key : {std::string(), std::string(1, '\x1c'), std::string(1, '\x1b')}) {
        // Stays empty for the case without a key, so the argument is left out rather than passed
        // as an empty string.
        std::vector<std::string> key_arg;
        if (!key.empty())
            key_arg.push_back(key);
        // Both bags must start anew for each key: section() takes the first match, which in an
        // appended mailbag would be the section made with the previous key.
        std::filesystem::remove(box("first.bag"));
        std::filesystem::remove(box("second.bag"));
        std::filesystem::create_directories(box("keep"));
        std::filesystem::create_directories(box("back"));
        // Puts the key last for both tools, so packing and opening in one pass use the same one.
        const auto with_key = [&](std::vector<std::string> argv) {
            argv.insert(argv.end(), key_arg.begin(), key_arg.end());
            return argv;
        };
        ASSERT_EQ(run_checked(with_key({tool_fixture::packsack(), "i", "list.txt", "first.bag"})).status, 0);
        // The final 1 keeps carried files encoded, so keep/data.bin is a fragment and not the
        // original bytes.
        ASSERT_EQ(run_checked(with_key({tool_fixture::opensack(), "first.bag", "keep/env.txt", "1"})).status, 0);
        write_file(box("keep/list.txt"), dos_lines({"TO: B", "FILE/BIN:data.bin"}));
        ASSERT_EQ(run_checked(with_key({tool_fixture::packsack(), "i", "keep/list.txt", "second.bag"})).status, 0);
        // Cuts from the section's header up to the end of the bag, because the envelopes differ
        // (TO: A and TO: B). The angle brackets keep the search from stopping at the envelope's
        // own FILE/BIN line. If the header is absent, from is npos and substr throws, which fails
        // the test.
        const auto section = [](const std::string& bag) {
            const std::size_t from = bag.find("<FILE/BIN:data.bin>");
            return bag.substr(from, bag.find("<END OF BAG>") - from);
        };
        EXPECT_EQ(section(read_file(box("second.bag"))), section(read_file(box("first.bag")))) << key.size();
        ASSERT_EQ(run_checked(with_key({tool_fixture::opensack(), "second.bag", "back/env.txt", "0"})).status, 0);
        // Compared inside EXPECT_TRUE so that a failure does not print 3200 bytes of binary data.
        EXPECT_TRUE(read_file(box("back/data.bin")) == data) << key.size();
        std::filesystem::remove_all(box("keep"));
        std::filesystem::remove_all(box("back"));
    }
}

TEST_F(ForgedInput, BagsweepNeverDeletesTheMailbagUnderAnyName)
{
    struct Case {
        const char* name;
        std::string bag_name;   // the mailbag's name in the box
        std::string entry;
    };
    // In the first two cases the entry m may be deleted, but adding A or F to its name gives the
    // mailbag. In the other two the entry itself leads to the mailbag's file.
    const std::vector<Case> cases = {
        {"the mailbag as an entry's companion A", "mA", "FILE/BIN:m"},
        {"the mailbag as an entry's companion F", "mF", "FILE/BIN:m"},
        {"the mailbag under a second name", "mail.bag", "FILE/BIN:other"},
        {"the file that the mailbag's link names", "mail.bag", "FILE/BIN:real.bag"},
    };
    for (const Case& c : cases) {
        // Links and bags of the previous case would make create_hard_link and create_symlink fail
        // or add names to the snapshot.
        std::filesystem::remove_all(box());
        std::filesystem::create_directories(box());
        write_file(box("m"), "swept");
        const std::string bag = dos_lines({c.entry, "<START OF FILES>"});
        std::string bag_path = box(c.bag_name);
        // Compares addresses, not text. This works because c refers to the element inside cases,
        // so its name is the very same pointer.
        if (c.name == cases[2].name) {
            write_file(bag_path, bag);
            // Both names now belong to one file, so comparing paths would not reveal that other is
            // the mailbag.
            std::filesystem::create_hard_link(bag_path, box("other"));
        } else if (c.name == cases[3].name) {
            write_file(box("real.bag"), bag);
            // The relative target is resolved from the link's own directory, the box, whatever the
            // current directory is.
            std::filesystem::create_symlink("real.bag", bag_path);
        } else {
            write_file(bag_path, bag);
        }
        // Only the entry "m" may go; any other entry names the mailbag.
        hostile::Tree expected = hostile::snapshot(box());
        const auto r = run_checked({hostile::bagsweep(), bag_path});
        EXPECT_EQ(r.status, 0) << c.name;
        if (c.entry == "FILE/BIN:m") {
            EXPECT_EQ(r.output, "") << c.name;
            // Just m leaves the expected tree; mA or mF must still be there with its content.
            expected.erase("m");
        } else {
            // Dropping the 9 characters of "FILE/BIN:" turns "FILE/BIN:other" into other, which
            // the message gives with the box's full path. The refusal still ends with status 0.
            EXPECT_EQ(r.output, "Was not able to delete " + box(c.entry.substr(9)) + "\n") << c.name;
        }
        EXPECT_EQ(hostile::snapshot(box()), expected) << c.name;
    }
}

} // namespace
