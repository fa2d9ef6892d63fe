// Drives: the drive map setting, diskette swapping, and the critical
// error of a diskette drive without a disk.
#include "pc_fixture.h"

#include "pc/machine/regs.h"

#include <gtest/gtest.h>

using pc::Error;
using testing_support::write_file;

TEST(Drives, TheDriveMapSettingNamesFoldersAndDiskLists)
{
    pc_test::Machine m;
    // A semicolon separates drives and a bar separates the disks of one drive. The small letter
    // and the space after the semicolon are accepted.
    auto specs = pc::parse_drive_map("a=" + m.disk(1) + "|" + m.disk(2) + "; C=" + m.c());
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].letter, 'A');
    EXPECT_EQ(specs[0].folders.size(), 2u);
    EXPECT_EQ(specs[1].folders.at(0), std::filesystem::path(m.c()));
    // Refused in turn: two disks for C:, a letter given twice, a missing folder, a drive name of
    // two letters, text without an equals sign, and an empty setting.
    for (const std::string& bad : std::vector<std::string>{"C=" + m.c() + "|" + m.d(), "C=" + m.c() + ";C=" + m.d(),
                                  "C=/no/such/folder", "CC=" + m.c(), "nonsense", ""})
        EXPECT_THROW(pc::parse_drive_map(bad), pc::SettingsError) << bad;
}

TEST(Drives, SwappingCyclesThroughTheDisksThenNoneThenTheFirst)
{
    pc_test::Machine m;
    write_file(m.disk(1) + "/DISK1.TAG", "");
    write_file(m.disk(2) + "/DISK2.TAG", "");
    std::filesystem::create_directories(m.disk(1) + "/SUB");
    pc::Dos& dos = m.dos();
    pc::FindState state;
    // Leaves the root before the swap, so that the empty path after it shows a reset.
    ASSERT_EQ(dos.change_dir("A:\\SUB"), Error::none);

    EXPECT_EQ(m.pc->swap_disk('A'), "A: disk2");
    EXPECT_EQ(dos.current_dir(1).value, ""); // a new disk starts at its root
    EXPECT_EQ(dos.find_first("A:\\*.TAG", 0, state).value.name, "DISK2.TAG");
    EXPECT_EQ(m.pc->swap_disk('A'), "A: no disk");
    // No handler for critical errors is installed in this test, so the error comes straight back
    // to the caller.
    EXPECT_EQ(dos.find_first("A:\\*.TAG", 0, state).error, Error::drive_not_ready);
    EXPECT_EQ(dos.free_space(1).error, Error::drive_not_ready);
    EXPECT_EQ(m.pc->swap_disk('A'), "A: disk1");
    EXPECT_EQ(dos.find_first("A:\\*.TAG", 0, state).value.name, "DISK1.TAG");
    EXPECT_EQ(m.pc->transcript().lines(),
              (std::vector<std::string>{"swap A: disk2", "swap A: no disk", "swap A: disk1"}));
}

TEST(Drives, AnEmptyDriveRaisesTheCriticalErrorThatTheHandlerAnswers)
{
    pc_test::Machine m;
    pc::Pc& pc = *m.pc;
    write_file(m.disk(1) + "/READ.ME", "x");
    // From disk 1 the first swap inserts disk 2 and the second leaves the drive empty.
    m.pc->swap_disk('A');
    m.pc->swap_disk('A'); // no disk now

    // A handler that inserts the first disk and asks for a retry.
    std::vector<std::pair<int, int>> seen; // AL (drive) and DI (error) of each call
    pc::FarPtr at{0x3000, 0};
    pc.interrupts().install(at, [&](pc::Regs& r) {
        // AL must be recorded before the answer overwrites it.
        seen.emplace_back(r.al(), r.di);
        pc.swap_disk('A');
        // AL = 1 means retry. The disk is already in, so the repeated open succeeds and the
        // handler runs just once.
        r.set_al(1);
    });
    pc.interrupts().set_vector(0x24, at);
    EXPECT_TRUE(m.dos().open("A:\\READ.ME", pc::open_mode::kRead).ok());
    // Drive 0 is A: and error 2 is "drive not ready".
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 2}}));

    // Abort ends the program.
    m.pc->swap_disk('A');
    m.pc->swap_disk('A');
    // Replaces the handler at the same address, so vector 24h needs no change. AL = 2 means abort.
    pc.interrupts().install(at, [](pc::Regs& r) { r.set_al(2); });
    try {
        // The abort leaves this call as an exception, so the line after it is reached only when
        // the abort did not happen.
        m.dos().make_dir("A:\\NEW");
        FAIL() << "abort must end the program";
    } catch (const pc::ProgramExit& end) {
        EXPECT_EQ(end.kind, pc::ProgramExit::Kind::critical_abort);
    }
}
