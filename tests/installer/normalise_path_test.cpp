// NormalisePath on a virtual PC with a hard drive, a diskette drive with a
// disk, one without and a second hard drive.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "installer/files/file_services.h"
#include "pc/machine/memory.h"
#include "pc/toolbox.h"
#include "program_fixture.h"

namespace {

using installer::NormalisePath;

class NormalisePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::create_directories(m.c / "MAIL/IN");
        fs::create_directories(m.c / "LONGDIRE");
        m.put('C', "MAIL/LETTERS.TXT", "x");
        fs::create_directories(m.a / "MAIL");
        fs::create_directories(m.d / "DATA");
        ASSERT_EQ(m.dos().change_dir("A:\\MAIL"), pc::Error::none);
    }
    test_installer::ProgramFixture m {test_installer::ProgramFixture::disks()};
};

TEST_F(NormalisePathTest, FullUpperCasePathsAndTheirErrors)
{
    struct Case {
        std::string path, defext, out;
        int err;
    };
    const Case cases[] = {
        // Relative to the drive's current directory, which for A: is \MAIL.
        {"a:letters.txt", "", "A:\\MAIL\\LETTERS.TXT", 0},
        {"mail\\letters.txt", "", "C:\\MAIL\\LETTERS.TXT", 0},
        {"d:data\\x", "", "D:\\DATA\\X.", 0},
        {"C:/MAIL/LETTERS.TXT", "", "C:\\MAIL\\LETTERS.TXT", 0},
        // ".." and "." move within what was built so far; a directory that
        // ".." leaves again need not exist.
        {"c:\\dir\\..\\x", "txt", "C:\\X.txt", 0},
        {"C:\\MAIL\\.\\IN\\X", "", "C:\\MAIL\\IN\\X.", 0},
        {"C:\\MAIL\\IN\\..", "", "C:\\MAIL\\*.*", 3},
        {"C:\\MAIL\\.", "", "C:\\MAIL\\*.*", 3},
        // Names and extensions cut as DOS cuts them, directories too.
        {"C:\\MAIL\\LONGFILENAME.TEXT", "", "C:\\MAIL\\LONGFILE.TEX", 0},
        {"C:\\LONGDIRECTORY\\X.TXT", "", "C:\\LONGDIRE\\X.TXT", 0},
        // The default extension: leading dot dropped, three characters,
        // lower case; never for a name that has a dot.
        {"C:\\MAIL\\LETTERS", ".DOC", "C:\\MAIL\\LETTERS.doc", 0},
        {"C:\\MAIL\\LETTERS", "TEXT", "C:\\MAIL\\LETTERS.tex", 0},
        {"C:\\MAIL\\LETTERS.", "TXT", "C:\\MAIL\\LETTERS.", 0},
        {std::string("C:\\X.TXT\0junk", 13), "", "C:\\X.TXT", 0},
        {"c:\\\x87" "a.txt", "", "C:\\\x80" "A.TXT", 0},
        // Directories and wildcards: the all-files pattern and err 3.
        {"C:\\", "", "C:\\*.*", 3},
        {"D:", "", "D:\\*.*", 3},
        {"C:\\MAIL", "TXT", "C:\\MAIL\\*.*", 3},
        {"C:\\MAIL\\", "", "C:\\MAIL\\*.*", 3},
        {"C:\\MAIL\\*.TXT", "", "C:\\MAIL\\*.TXT", 3},
        {"C:\\MAIL\\LETTER?", "", "C:\\MAIL\\LETTER?.", 3},
        // Refused.
        {"", "", "", -1},
        {std::string("\0C:\\X", 5), "", "", -1},
        {"C:\\MAIL\\NAME.E.X", "", "", -1},
        {"C:\\MAIL\\NAME.EXT.X", "", "", -1},
        {"C:\\MAIL\\MY FILE.TXT", "", "", -1},
        {" C:\\X", "", "", -1},
        {"C:\\..\\X", "", "", -1},
        {"C:\\MAIL\\..\\..\\X", "", "", -1},
        {"C:\\\\X", "", "", -1},
        {"C:\\.TXT", "", "", -1},
        {"C:X:", "", "", -1},
        {"CX:\\A", "", "", -1},
        // No drive, no disk, no directory.
        {"E:\\X", "", "", 1},
        {"B:\\X", "", "", 1},
        {"C:\\NOSUCH\\X.TXT", "", "", 2},
        {"C:\\NOSUCH\\X", "", "", 2},
        {"C:\\NOSUCH\\", "", "", 2},
    };
    for (const auto& c : cases) {
        const auto result = NormalisePath(c.path, c.defext);
        EXPECT_EQ(result.err, c.err) << c.path;
        if (c.err == 0 || c.err == 3) {
            EXPECT_EQ(result.path, c.out) << c.path;
        }
    }
}

TEST_F(NormalisePathTest, RefusesControlCharactersBlanksAndDosSeparators)
{
    for (char c : std::string_view("\x01\x1f \x7f\x9c\x9f\xa6\xff+,[]|;<=>\""))
        EXPECT_EQ(NormalisePath(std::string("C:\\A") + c + ".TXT").err, -1) << int(static_cast<unsigned char>(c));
    for (char c : std::string("!#$%&'()-@^_`{}~\x80\x9b\xa0\xa5"))
        EXPECT_EQ(NormalisePath(std::string("C:\\A") + c + ".TXT").err, 0) << int(static_cast<unsigned char>(c));
}

TEST_F(NormalisePathTest, DisketteDrivesMustBeInTheEquipmentList)
{
    EXPECT_EQ(NormalisePath("A:\\X").err, 0);
    m.pc.memory().set_bda_word(pc::bda::kEquipment, 0);
    EXPECT_EQ(NormalisePath("A:\\X").err, 1);
}

TEST_F(NormalisePathTest, LeavesTheDrivesAsItFoundThem)
{
    pc::Dos& dos = m.dos();
    // The message file, with the case-pair table, is found in C:\ at the
    // first upper-casing.
    NormalisePath("X");
    ASSERT_EQ(dos.change_dir("C:\\MAIL"), pc::Error::none);
    for (const char* path : {"A:\\MAIL\\X", "B:\\X", "D:DATA\\", "C:\\MAIL\\IN", "\\NOSUCH\\X", "IN\\..\\..\\X"})
        NormalisePath(path);
    EXPECT_EQ(dos.current_drive(), 'C' - 'A');
    EXPECT_EQ(dos.current_dir(1).value, "MAIL");
    EXPECT_EQ(dos.current_dir(3).value, "MAIL");
    EXPECT_EQ(dos.current_dir(4).value, "");
    EXPECT_FALSE(m.has('C', "MAIL/X"));
    EXPECT_FALSE(m.has('A', "MAIL/X"));
}

} // namespace
