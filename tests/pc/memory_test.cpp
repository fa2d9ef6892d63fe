// Emulated memory: segment:offset arithmetic, byte order, the wrap at
// 1 MiB, and the program segment prefix and environment DOS sets up.
#include "pc_fixture.h"

#include <gtest/gtest.h>

using pc::FarPtr;

TEST(Memory, AddressesAreSegmentTimesSixteenPlusOffsetAndWrapAtOneMegabyte)
{
    EXPECT_EQ((FarPtr{0xB800, 0x0000}.linear()), 0xB8000u);
    EXPECT_EQ((FarPtr{0x0040, 0x006C}.linear()), 0x46Cu);
    EXPECT_EQ((FarPtr{0xFFFF, 0x0010}.linear()), 0x00000u);
    EXPECT_TRUE((FarPtr{0x0040, 0x0000} == FarPtr{0x0000, 0x0400}));

    pc::Memory m;
    m.set_word(FarPtr{0xFFFF, 0x000F}, 0x1234); // low byte at the top, high byte wraps to 0
    EXPECT_EQ(m.byte(FarPtr{0xFFFF, 0x000F}), 0x34);
    EXPECT_EQ(m.byte(FarPtr{0, 0}), 0x12);
    m.set_far_ptr(FarPtr{0, 0x50}, FarPtr{0xC800, 0x0013});
    EXPECT_EQ(m.word(FarPtr{0, 0x50}), 0x0013);
    EXPECT_EQ(m.word(FarPtr{0, 0x52}), 0xC800);
    m.write(FarPtr{0x2000, 0}, std::string_view("AB\0CD", 5));
    EXPECT_EQ(m.read_asciiz(FarPtr{0x2000, 0}), "AB");
    EXPECT_EQ(m.read_asciiz(FarPtr{0x2000, 3}, 1), "C");
}

TEST(Memory, ProgramPrefixAndEnvironmentCarryTheProgramPath)
{
    pc::Config config;
    pc_test::Machine probe; // only for its folders
    config.drives = pc::parse_drive_map("A=" + probe.disk(1) + ";C=" + probe.c());
    config.start = "A:\\INSTALL.EXE";
    pc_test::Machine machine(config);
    pc::Memory& m = machine.pc->memory();

    FarPtr psp{pc::Dos::kPspSegment, 0};
    EXPECT_EQ(m.word(psp), 0x20CD);
    std::uint16_t env = m.word(psp.plus(0x2C));
    // Variables end with an empty string; then the word 1 and the path.
    std::string block = m.read_string(FarPtr{env, 0}, 200);
    auto end = block.find(std::string("\0\0", 2));
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(block.substr(0, 21), std::string("COMSPEC=C:\\COMMAND.CO"));
    EXPECT_EQ(m.word(FarPtr{env, static_cast<std::uint16_t>(end + 2)}), 1);
    EXPECT_EQ(m.read_asciiz(FarPtr{env, static_cast<std::uint16_t>(end + 4)}), "A:\\INSTALL.EXE");
    // The start path's drive is the current one.
    EXPECT_EQ(machine.dos().current_drive(), 0);
}
