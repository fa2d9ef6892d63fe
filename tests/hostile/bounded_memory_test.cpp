// Inputs that would take memory or time without bound: envelope lines of
// 64 MiB, an entry as long, and devices that never end given as inputs.
// Every run stays under a small peak of memory and ends by itself.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "hostile_fixture.h"
#include "test_support.h"
#include "tool_fixture.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

constexpr bool kMeasured = !testing_support::kAddressSanitizer;

constexpr long kPeakLimitKib = 8 * 1024;
const std::string kLong(64u << 20, 's');

// The peak resident memory of a run; not measured under the sanitizers,
// whose own memory dwarfs the run's.
void expect_small_peak(const hostile::ChildEnd& end)
{
    if (kMeasured) {
        EXPECT_LT(end.max_rss_kib, kPeakLimitKib);
    }
}

class BoundedMemory : public hostile::HostileTree {
protected:
    struct Run {
        hostile::ChildEnd end;   // its max_rss_kib is the tool's own
        std::string output;
    };

    // Runs the tool through the probe, which reports the tool's own peak,
    // or, when it is not `measured`, directly (so that a run past the limit
    // is killed itself).
    Run run_child(std::vector<std::string> argv, bool measured = true,
                  std::chrono::seconds limit = std::chrono::seconds(120))
    {
        if (measured)
            argv.insert(argv.begin(), {PEAK_MEMORY_PROBE_PATH, outputs / "report"});
        hostile::Child child(argv, {box(), outputs / "out", -1, {}, 0, {}});
        Run r {child.wait(limit), ""};
        r.output = read_file(outputs / "out");
        std::filesystem::remove(outputs / "out");
        if (measured && !r.end.timed_out) {
            std::istringstream report(read_file(outputs / "report"));
            report >> r.end.status >> r.end.max_rss_kib;
        }
        return r;
    }

    testing_support::TempDir outputs;
};

TEST_F(BoundedMemory, PacksackCopiesALongLineWholeInPieces)
{
    write_file(box("list.txt"), "TO: a\r\nSUBJECT: " + kLong + "\r\nTO: b\r\n");
    const Run r = run_child({tool_fixture::packsack(), "i", "list.txt", "mail.bag"});
    EXPECT_EQ(r.end.status, 0) << r.output;
    expect_small_peak(r.end);
    const std::string bag = read_file(box("mail.bag"));
    EXPECT_EQ(bag.find("<START OF ENVELOPES>\r\nTO: a\r\nSUBJECT: " + kLong + "\r\nTO: b\r\n<START OF FILES>\r\n"),
              std::size_t {19});
    EXPECT_NE(read_file(box("packsack.log")).find("\r\nSUBJECT: " + kLong + "\r\n"), std::string::npos);
}

TEST_F(BoundedMemory, PacksackTakesBackALongLastLineWithoutEnd)
{
    write_file(box("list.txt"), "TO: a\r\nSUBJECT: " + kLong);
    const Run r = run_child({tool_fixture::packsack(), "i", "list.txt", "mail.bag"});
    EXPECT_EQ(r.end.status, 0) << r.output;
    expect_small_peak(r.end);
    EXPECT_EQ(read_file(box("mail.bag")),
              "<START OF BAG>\r\nI\r\n<START OF ENVELOPES>\r\nTO: a\r\n<START OF FILES>\r\n<END OF BAG>\r\n");
    EXPECT_EQ(read_file(box("packsack.log")).find("SUBJECT"), std::string::npos);
}

TEST_F(BoundedMemory, PacksackRefusesAnEntryLongerThanAnyPath)
{
    write_file(box("list.txt"), "TO: a\r\nFILE/BIN:" + kLong + "\r\n");
    write_file(box("mail.bag"), "old bag\r\n");
    write_file(box("packsack.log"), "old log\r\n");
    const hostile::Tree before = hostile::snapshot(dir.path());
    const Run r = run_child({tool_fixture::packsack(), "i", "list.txt", "mail.bag"});
    EXPECT_EQ(r.end.status, 1);
    EXPECT_EQ(r.output, "\n list.txt HOLDS AN ENTRY OF MORE THAN 4096 CHARACTERS \n");
    expect_small_peak(r.end);
    EXPECT_EQ(hostile::snapshot(dir.path()), before);
}

TEST_F(BoundedMemory, PacksackCarriesMoreEntriesThanItKeepsInMemory)
{
    // Some 4 MiB of entries, each naming the same small file under a
    // directory part of its own, so that their order shows in the bag.
    constexpr int kEntries = 60000;
    std::string list;
    for (int i = 0; i < kEntries; ++i)
        list += "FILE/BIN:" + std::string(50, 'd') + std::to_string(i) + "/x.bin\r\n";
    write_file(box("list.txt"), list);
    write_file(box("x.bin"), "abc");
    const Run r = run_child({tool_fixture::packsack(), "i", "list.txt", "mail.bag"});
    EXPECT_EQ(r.end.status, 0) << r.output.substr(0, 200);
    expect_small_peak(r.end);
    const std::string bag = read_file(box("mail.bag"));
    std::size_t at = bag.find("<START OF FILES>");
    for (int i = 0; i < kEntries && at != std::string::npos; ++i) {
        at = bag.find("\r\n<FILE/BIN:" + std::string(50, 'd') + std::to_string(i) +
                          "/x.bin>\r\n<RECORD=TYPE2>\r\nHF9S|\r\n",
                      at);
        ASSERT_NE(at, std::string::npos) << i;
    }
    EXPECT_TRUE(bag.ends_with("/x.bin>\r\n<RECORD=TYPE2>\r\nHF9S|\r\n<END OF BAG>\r\n"));
}

TEST_F(BoundedMemory, EveryToolRefusesAnEndlessDevice)
{
    struct Case {
        std::vector<std::string> argv;
        std::string output;
    };
    const std::string refused = " IS NOT A VALID INPUT FILE (not a regular file or pipe) \n";
    const std::vector<Case> cases = {
        {{tool_fixture::packsack(), "i", "/dev/zero", "mail.bag"}, "\n /dev/zero" + refused},
        {{tool_fixture::opensack(), "/dev/zero", "env.txt"}, "\n /dev/zero" + refused},
        {{hostile::replymemo(), "/dev/zero", "reply.txt"}, "\n /dev/zero" + refused},
        {{hostile::bagsweep(), "/dev/urandom"}, "Couldn't open mailbag file: /dev/urandom (not a regular file or pipe)\n"},
    };
    const hostile::Tree before = hostile::snapshot(dir.path());
    for (const Case& c : cases) {
        const Run r = run_child(c.argv, false, std::chrono::seconds(20));
        EXPECT_FALSE(r.end.timed_out) << c.argv[0];
        EXPECT_EQ(r.end.status, 1) << c.argv[0];
        EXPECT_EQ(r.output, c.output) << c.argv[0];
        EXPECT_EQ(hostile::snapshot(dir.path()), before) << c.argv[0];
    }
}

} // namespace
