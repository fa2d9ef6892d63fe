// CountFiles, FileSize and ReadSmallFile on the virtual PC's DOS.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "installer/helpers/file_helpers.h"
#include "installer/program/program.h"
#include "program_fixture.h"

namespace {

using installer::CountFiles;
using installer::FileSize;
using installer::ReadSmallFile;

// Each test gets a new machine with three files in the root, of 8, 0 and 1 bytes, and a directory
// MAIL holding one more.
class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine.put("drive.cfg", "CD\r\nEN\r\n");
        machine.put("NOTE.TXT", "");
        machine.put("SECRET.SYS", "s");
        std::filesystem::create_directory(machine.c / "MAIL");
        machine.put("MAIL/IN.TXT", "in");
        // A DOS search passes over hidden and system files unless asked for them. Without these
        // attributes the count of 3 for *.* would not show that CountFiles asks.
        ASSERT_EQ(machine.dos().set_attributes("C:\\SECRET.SYS", pc::attr::kHidden | pc::attr::kSystem),
                  pc::Error::none);
    }
    test_installer::ProgramFixture machine {test_installer::ProgramFixture::bare()};
};

TEST_F(FileHelpers, CountFilesCountsEveryKindOfFileButNotDirectories)
{
    struct Case {
        std::string pattern;
        int count;
    };
    // *.* finds drive.cfg, NOTE.TXT and SECRET.SYS but not MAIL. A missing drive or directory
    // counts as 0, not as an error. The last pattern is given its length, 9 + 1 + 4 = 14, to keep
    // the NUL inside the string; the name ends there and still matches one file.
    for (const auto& c : {Case {"drive.cfg", 1}, Case {"DRIVE.CFG", 1}, Case {"*.*", 3}, Case {"*.SYS", 1},
                          Case {"MAIL", 0}, Case {"MAIL\\*.*", 1}, Case {"C:\\MAIL\\IN.TXT", 1},
                          Case {"none.txt", 0}, Case {"X:\\*.*", 0}, Case {"NOSUCH\\*.*", 0},
                          Case {std::string("drive.cfg\0junk", 14), 1}})
        EXPECT_EQ(CountFiles(c.pattern), c.count) << c.pattern;
}

TEST_F(FileHelpers, FileSizeGivesTheLengthOrZero)
{
    EXPECT_EQ(FileSize("drive.cfg"), 8u);
    // An empty file and a missing one both give 0, so a caller cannot tell them apart by size.
    EXPECT_EQ(FileSize("NOTE.TXT"), 0u);
    EXPECT_EQ(FileSize("none"), 0u);
    EXPECT_EQ(FileSize("*.CFG"), 0u);   // a wildcard opens nothing
}

TEST_F(FileHelpers, ReadSmallFileGivesTheWholeContentOrNothing)
{
    EXPECT_EQ(ReadSmallFile("drive.cfg"), "CD\r\nEN\r\n");
    EXPECT_EQ(ReadSmallFile("mail\\in.txt"), "in");
    EXPECT_EQ(ReadSmallFile("NOTE.TXT"), "");
    EXPECT_EQ(ReadSmallFile("none"), "");
    EXPECT_EQ(ReadSmallFile("*.CFG"), "");
    // Bytes of every value, and more than one DOS read can carry.
    std::string big(70000, '\0');
    // As 7 is odd, i * 7 runs through all 256 byte values before it repeats. The 70000 bytes
    // exceed 65535, the largest count a 16-bit register can ask of one read.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    machine.put("BIG.DAT", big);
    EXPECT_EQ(ReadSmallFile("BIG.DAT"), big);
}

TEST_F(FileHelpers, NothingIsLeftOpen)
{
    pc::Dos& dos = machine.dos();
    // The results are dropped on purpose; only the handles the two calls may have kept matter
    // here.
    ReadSmallFile("drive.cfg");
    FileSize("drive.cfg");
    // DOS refuses to delete a file that a handle still holds.
    EXPECT_EQ(dos.remove("drive.cfg"), pc::Error::none);
}

} // namespace
