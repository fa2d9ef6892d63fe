// CopyFile's modes, its errors and its buffer on the virtual PC's drives.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "installer/files/file_services.h"
#include "pc/toolbox.h"
#include "program_fixture.h"

namespace {

using installer::CopyFile;

// Bytes of every value, `size` of them.
std::string pattern(std::size_t size)
{
    // The multiple of 7 alone repeats after 256 bytes; adding i / 251 breaks that period, so a
    // lost, doubled or swapped buffer shows. Byte 0 is 0, and byte 256 is 1793, cut to 1.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

TEST(CopyFileTest, ModesCopyAppendAndMove)
{
    struct Case {
        // Bit 0 asks to append and bit 1 to delete the source afterwards: 0 copies, 1 appends, 2
        // moves, 3 appends and deletes.
        int mode;
        std::optional<std::string> target; // nothing: no target
        std::string result;
        bool source_stays;
    };
    // An empty target and no target are separate rows. Appending to old\x1a drops the mark first
    // and gives oldnew; a mark in the middle stays. That literal is split because \x1ab would be
    // read as one escape.
    const Case cases[] = {
        {0, "old", "new", true},
        {0, std::nullopt, "new", true},
        {1, "old", "oldnew", true},
        {1, "old\x1a", "oldnew", true},     // the end-of-file mark is overwritten
        {1, "\x1a", "new", true},
        {1, "a\x1a" "b", "a\x1a" "bnew", true}, // only a last byte counts as the mark
        {1, "", "new", true},
        {1, std::nullopt, "new", true},
        {2, "old", "new", false},
        {3, "old\x1a", "oldnew", false},
        {3, std::nullopt, "new", false},
    };
    for (const auto& c : cases) {
        test_installer::ProgramFixture m {test_installer::ProgramFixture::disks()};
        m.put('C', "SOURCE.TXT", "new");
        if (c.target)
            m.put('C', "TARGET.TXT", *c.target);
        // The source is relative and in lower case, the target a full path, so both forms have to
        // be resolved.
        EXPECT_EQ(CopyFile("source.txt", "C:\\TARGET.TXT", c.mode), 0) << c.mode << " " << c.target.value_or("-");
        EXPECT_EQ(m.read('C', "TARGET.TXT"), c.result) << c.mode << " " << c.target.value_or("-");
        EXPECT_EQ(m.has('C', "SOURCE.TXT"), c.source_stays) << c.mode;
    }
}

TEST(CopyFileTest, BadModeOrMissingSourceTouchesNothing)
{
    test_installer::ProgramFixture m {test_installer::ProgramFixture::disks()};
    m.put('C', "SOURCE.TXT", "new");
    m.put('C', "TARGET.TXT", "old");
    // The results 1, 2, 8 and 19 in these tests are the DOS error numbers for invalid function,
    // file not found, insufficient memory and write-protected disk.
    for (int mode : {-1, 4, 0x7FFF})
        EXPECT_EQ(CopyFile("SOURCE.TXT", "TARGET.TXT", mode), 1) << mode;
    EXPECT_EQ(CopyFile("SOURCE.TXT", "OTHER.TXT", 4), 1);
    // Creating the target before the source is opened would empty it here, and the check below
    // expects its old text.
    for (int mode : {0, 2})
        EXPECT_EQ(CopyFile("NOSUCH.TXT", "TARGET.TXT", mode), 2) << mode;
    EXPECT_EQ(m.read('C', "SOURCE.TXT"), "new");
    EXPECT_EQ(m.read('C', "TARGET.TXT"), "old");
    EXPECT_FALSE(m.has('C', "OTHER.TXT"));
}

TEST(CopyFileTest, MovesAcrossDrivesAndLeavesNothingOpen)
{
    test_installer::ProgramFixture m {test_installer::ProgramFixture::disks()};
    // More than one DOS read can return, 65,535 bytes, so the copy needs at least two rounds of
    // its buffer.
    const std::string data = pattern(70001);
    m.put('C', "SETUP.DAT", data);
    // The length of 13 takes in the zero byte after the 12 characters of the path; a name that
    // ends so is accepted.
    EXPECT_EQ(CopyFile(std::string("C:\\SETUP.DAT\0", 13), "D:\\SETUP.DAT", 2), 0);
    EXPECT_EQ(m.read('D', "SETUP.DAT"), data);
    EXPECT_FALSE(m.has('C', "SETUP.DAT"));
    // DOS refuses to delete a file that a handle still holds.
    EXPECT_EQ(m.dos().remove("D:\\SETUP.DAT"), pc::Error::none);
}

TEST(CopyFileTest, AFileIsNeverCopiedOntoItself)
{
    test_installer::ProgramFixture m {test_installer::ProgramFixture::disks()};
    std::filesystem::create_directory(m.c / "MAIL");
    m.put('C', "LETTER.TXT", "keep");
    // Another host name for the same file, which no spelling of the path
    // reveals: DOS's sharing rules still tell.
    std::filesystem::create_hard_link(m.host('C', "LETTER.TXT"), m.host('C', "SAME.TXT"));
    struct Case {
        std::string source, target;
    };
    // Each pair leads to the same file: by equal names, by letter case, through "..", by a slash
    // and a final dot, by an extension cut to three characters, and by the hard link. Mode 0 would
    // empty the source before reading it, and mode 2 would delete it.
    for (const auto& c : {Case {"LETTER.TXT", "LETTER.TXT"}, Case {"C:\\LETTER.TXT", "letter.txt"},
                          Case {"LETTER.TXT", "C:\\MAIL\\..\\LETTER.TXT"}, Case {"LETTER.TXT", "C:/LETTER.TXT."},
                          Case {"LETTER.TXT", "LETTER.TXTX"}, Case {"LETTER.TXT", "SAME.TXT"}}) {
        for (int mode = 0; mode <= 3; ++mode) {
            EXPECT_NE(CopyFile(c.source, c.target, mode), 0) << c.source << " " << c.target << " " << mode;
            EXPECT_EQ(m.read('C', "LETTER.TXT"), "keep") << c.source << " " << c.target << " " << mode;
        }
    }
    // A different file of the same name elsewhere is copied as usual.
    EXPECT_EQ(CopyFile("LETTER.TXT", "C:\\MAIL\\LETTER.TXT", 0), 0);
    EXPECT_EQ(m.read('C', "MAIL/LETTER.TXT"), "keep");
}

TEST(CopyFileTest, AWriteProtectedDisketteGivesItsErrorAndTheSourceStays)
{
    test_installer::ProgramFixture m {test_installer::ProgramFixture::disks({'A'})};
    m.put('C', "SOURCE.TXT", "new");
    m.put('A', "OLD.TXT", "old");
    for (int mode : {0, 2})
        EXPECT_EQ(CopyFile("SOURCE.TXT", "A:\\NEW.TXT", mode), 19) << mode;
    for (int mode : {1, 3})
        EXPECT_EQ(CopyFile("SOURCE.TXT", "A:\\OLD.TXT", mode), 19) << mode;
    EXPECT_EQ(m.read('C', "SOURCE.TXT"), "new");
    EXPECT_FALSE(m.has('A', "NEW.TXT"));
    EXPECT_EQ(m.read('A', "OLD.TXT"), "old");
    // A move out of the write-protected disk copies but cannot delete.
    EXPECT_EQ(CopyFile("A:\\OLD.TXT", "C:\\OLD.TXT", 2), 19);
    EXPECT_EQ(m.read('C', "OLD.TXT"), "old");
    EXPECT_TRUE(m.has('A', "OLD.TXT"));
}

TEST(CopyFileTest, TheBufferShrinksWithTheFreeMemory)
{
    test_installer::ProgramFixture m {test_installer::ProgramFixture::disks()};
    pc::Dos& dos = m.dos();
    constexpr std::uint16_t kLeftParagraphs = 100;
    ASSERT_TRUE(dos.allocate(static_cast<std::uint16_t>(dos.largest_free_block() - kLeftParagraphs)).ok());
    ASSERT_EQ(m.program.toolbox().free_memory(), kLeftParagraphs * 16u);
    // 100 paragraphs of 16 bytes are 1600 bytes, and CopyFile takes half of the free memory, 800,
    // as its buffer.
    constexpr std::size_t kBuffer = kLeftParagraphs * 16 / 2;
    // Sizes around the 800-byte buffer: 799, 800 and 801, then 2407 for three full rounds and a
    // short one of 7.
    for (std::size_t size : {std::size_t {0}, std::size_t {1}, kBuffer - 1, kBuffer, kBuffer + 1, 3 * kBuffer + 7}) {
        const std::string data = pattern(size);
        m.put('C', "SOURCE.DAT", data);
        EXPECT_EQ(CopyFile("SOURCE.DAT", "TARGET.DAT", 0), 0) << size;
        EXPECT_EQ(m.read('C', "TARGET.DAT"), data) << size;
        // With size 0 nothing is appended, yet the end-of-file mark has to go: the result is
        // "head" alone.
        m.put('C', "TARGET.DAT", "head\x1a");
        EXPECT_EQ(CopyFile("SOURCE.DAT", "TARGET.DAT", 1), 0) << size;
        EXPECT_EQ(m.read('C', "TARGET.DAT"), "head" + data) << size;
    }
}

TEST(CopyFileTest, NoFreeMemoryRefusesBeforeTheTargetIsTouched)
{
    test_installer::ProgramFixture m {test_installer::ProgramFixture::disks()};
    pc::Dos& dos = m.dos();
    ASSERT_TRUE(dos.allocate(dos.largest_free_block()).ok());
    m.put('C', "SOURCE.TXT", "new");
    m.put('C', "TARGET.TXT", "old");
    // Mode 2 would replace the target and delete the source, so the buffer must be claimed before
    // either file is changed.
    EXPECT_EQ(CopyFile("SOURCE.TXT", "TARGET.TXT", 2), 8);
    EXPECT_EQ(m.read('C', "TARGET.TXT"), "old");
    EXPECT_EQ(m.read('C', "SOURCE.TXT"), "new");
}

} // namespace
