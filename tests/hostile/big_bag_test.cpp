// A bag of 100,000 sections, built by packsack from one envelope list and
// read back by opensack in both modes and by bagsweep: every run ends by
// itself, and every section is written, so no run may lose track of a file
// it opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

constexpr std::size_t kSections = 100000;

class BigBag : public hostile::HostileTree {};

TEST_F(BigBag, HundredThousandSectionsGoThroughEveryTool)
{
    std::string list = "TO: EVERYONE\r\n";
    for (std::size_t i = 0; i < kSections; ++i)
        list += "FILE/BIN:x.bin\r\n";
    write_file(box("list.txt"), list);
    write_file(box("x.bin"), "abc");
    const std::chrono::seconds limit(120);

    testing_support::RunResult r =
        run_checked({tool_fixture::packsack(), "big", "list.txt", "mail.bag"}, "", 0, limit);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string bag = read_file(box("mail.bag"));
    std::size_t sections = 0;
    for (std::size_t at = bag.find("\r\nHF9S|\r\n"); at != std::string::npos;
         at = bag.find("\r\nHF9S|\r\n", at + 1))
        ++sections;
    EXPECT_EQ(sections, kSections);

    // Every section is written to the same name, a link to /dev/null, so
    // that the run's cost is its own and not the file system's.
    std::filesystem::remove(box("x.bin"));
    std::filesystem::create_symlink("/dev/null", box("x.bin"));
    for (const char* mode : {"0", "1"}) {
        r = run_checked({tool_fixture::opensack(), "mail.bag", "out.txt", mode}, "", 0, limit);
        EXPECT_EQ(r.status, 0) << mode;
        EXPECT_EQ(r.output, "") << mode;
    }
    EXPECT_EQ(read_file(box("out.txt")).size(), 2 * list.size());

    // The first entry deletes the link; each of the others reports it gone.
    r = run_checked({hostile::bagsweep(), "mail.bag"}, "", 0, limit);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.size(), (kSections - 1) * std::string("Was not able to delete x.bin\n").size());
}

} // namespace
