// The installation run's own checks, each on fresh copies of the built
// diskettes: list entries that would lead off their drive are refused and
// nothing outside the drives changes; a data drive with too little room is
// refused as the program drive is; colours whose attribute bytes a line
// reader would cut still give an attribute file it reads back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "installation_fixture.h"

using namespace installation_test;

namespace {

// Appends `lines` (CR LF each) to the diskette file `path`.
void append_lines(const std::string& path, const std::string& lines)
{
    write_file(path, read_file(path) + lines);
}

} // namespace

// An entry climbing past the root and one relative to the drive's current
// directory in the installation list, an item and a move-list line past
// the root: each is refused (the installation list's as a directory that
// cannot be made, the others with a notice naming them) and left out; the
// rest installs as always, and the decoy beside C: and D: and the
// diskettes stay as they were.
TEST(RunChecks, ListEntriesThatLeaveTheirDriveAreLeftOut)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    fs::create_directories(r.tmp / "OUTSIDE");
    write_file(r.tmp / "OUTSIDE/DECOY.TXT", "not the run's\r\n");
    append_lines(r.tmp / "disk1/INSTALL.LST", "P:\\..\\OUTSIDE\r\nPOUTSIDE\r\n");
    append_lines(r.tmp / "disk1/K7ITEMS.LST", ":\\..\\OUTSIDE\\EVIL\r\n");
    append_lines(r.tmp / "disk1/K7MOVE.LST", ":\\..\\OUTSIDE\\DATA.K7A\r\n");
    fs::copy_file(r.tmp / "disk2/MAILTOOL.K7A", r.tmp / "disk2/EVIL.K7A");
    std::map<std::string, std::map<std::string, std::string>> before;
    for (const char* top : {"OUTSIDE", "disk1", "disk2", "disk3"})
        before[top] = tree_with_contents(r.tmp.path() / top);

    const std::string refused_directory = "expect could not be created\nkey Down\nkey Enter\n";
    const std::string refused_entry = "expect leads off its drive and is left out\nkey Enter\n";
    const RunResult result =
        r.script(kTwoDrives + refused_directory + refused_directory + refused_entry + kDiskChanges +
                 "expect set up on drive D\nkey Enter\nexpect moves to its own drive\nkey Enter\n" + refused_entry +
                 "expect now on its own drive\nkey Enter\n" + kEnd);
    ASSERT_EQ(result.status, 0) << result.output << r.transcript();
    EXPECT_EQ(r.tree(), fixture("two_drives_tree.txt"));
    for (const auto& [top, tree] : before)
        EXPECT_EQ(tree_with_contents(r.tmp.path() / top), tree) << top;
    EXPECT_FALSE(contains(r.transcript(), "OUTSIDE")) << r.transcript();
    EXPECT_FALSE(contains(r.transcript(), "EVIL")) << r.transcript();
}

// The data drive needs 100,000 bytes free; with less it is refused with
// the program drive's notice and asked again.
TEST(RunChecks, ADataDriveWithTooLittleRoomIsRefused)
{
    const struct {
        const char* free;
        std::string answer;
    } cases[] = {
        {"D=50000", "expect too little free space\nkey Enter\nexpect receive the data\nkey Esc\n"},
        {"D=100352", "expect put on drive D\nkey Enter\nexpect installation directory\nkey Esc\n"
                     "expect receive the data\nkey Esc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        Installation r;
        ASSERT_TRUE(r.driver_started);
        ::setenv("INSTALLER_SIM_FREE", c.free, 1);
        const RunResult result = r.script("expect Please choose\nkey Down\nkey Enter\n"
                                          "expect receive the programs\ntype C\nkey Enter\n"
                                          "expect receive the data\ntype D\nkey Enter\n" +
                                          c.answer + "expect Please choose\nkey Esc\n");
        EXPECT_EQ(result.status, 1) << result.output << r.transcript();
        EXPECT_EQ(r.tree(), "");
    }
}

// Light green on blue (1Ah) and light magenta on black with its bright
// form (0Dh): the attribute file holds the nearest colours a line reader
// reads back whole (1Bh, 0Ch), the drive configuration the colours as
// given.
TEST(RunChecks, TheAttributeFileHasNoByteThatEndsALine)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    const std::string list = read_file(r.tmp / "disk1/INSTALL.LST");
    const std::size_t line_2 = list.find("\r\n") + 2;
    write_file(r.tmp / "disk1/INSTALL.LST",
               list.substr(0, line_2) + "M(0,7,7,0,0) C(1,10,0,5,8)" + list.substr(list.find("\r\n", line_2)));
    const RunResult result = r.script(kOneDrive + kDiskChanges + kEnd);
    ASSERT_EQ(result.status, 0) << result.output << r.transcript();
    EXPECT_EQ(hex(read_file(r.c("K7ATTR.DAT"))), "1B1B050C9A9A858D050C050C858D858D0D0A");
    EXPECT_EQ(read_file(r.c("DRIVE.CFG")), "CCCC1A0582000000000\r\nEN\r\n");
}
