// The terminal's disk chooser (Ctrl-F4), driven through pcdemo in a real
// terminal under tmux: a disk chosen by number for A:, none for B:, and a
// cancelled choice.
#include "test_support.h"
#include "tmux_session.h"

#include <cstdlib>
#include <gtest/gtest.h>

using testing_support::TempDir;
using testing_support::write_file;

// Starts pcdemo in a tmux session with three disks for A: and two for B:, sends keys as a user
// would, and waits for the text each step should put on the screen. Every disk folder holds a tag
// file whose name the program shows, which tells the disks apart. The steps build on one another:
// the disk chosen first must still be in A: after the cancelled choice at the end.
TEST(DiskChooser, CtrlF4PutsTheChosenDiskInOrEmptiesTheDrive)
{
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed";
    TempDir tmp;
    std::filesystem::create_directories(tmp / "c");
    for (int n = 1; n <= 3; ++n) {
        std::string disk = "disk" + std::to_string(n);
        std::filesystem::create_directories(tmp / disk);
        write_file(tmp / (disk + "/DISK" + std::to_string(n) + ".TAG"), "");
    }
    std::string drives = "A=" + (tmp / "disk1") + "|" + (tmp / "disk2") + "|" + (tmp / "disk3") +
                         ";B=" + (tmp / "disk1") + "|" + (tmp / "disk2") + ";C=" + (tmp / "c");
    pc_test::Tmux tmux;
    std::string why;
    if (!tmux.start_pcdemo(PCDEMO_PATH, drives, why))
        GTEST_SKIP() << why;
    // The program must have drawn its screen before keys are sent, and disk 1 must be the one it
    // starts with.
    ASSERT_TRUE(tmux.wait_for("Disk in A: DISK1.TAG")) << tmux.capture();

    tmux.run("send-keys -t demo C-F4");
    EXPECT_TRUE(tmux.wait_for("Disk change: which drive, A or B?")) << tmux.capture();
    tmux.run("send-keys -t demo a");
    EXPECT_TRUE(tmux.wait_for("Disk for drive A: 1 to 3, 0 for none")) << tmux.capture();
    tmux.run("send-keys -t demo 3");
    EXPECT_TRUE(tmux.wait_for("Drive A: disk3")) << tmux.capture();
    EXPECT_TRUE(tmux.wait_for("Disk in A: DISK3.TAG")) << tmux.capture();

    // The three keys go out without waiting for the prompts between them, so the chooser has to
    // take them in order.
    tmux.run("send-keys -t demo C-F4");
    tmux.run("send-keys -t demo B");
    tmux.run("send-keys -t demo 0");
    EXPECT_TRUE(tmux.wait_for("Drive B: no disk")) << tmux.capture();

    // Keys typed into the chooser do not reach the program; Esc cancels.
    tmux.run("send-keys -t demo C-F4");
    // Not a drive letter, so the chooser should swallow it and stay open for Esc.
    tmux.run("send-keys -t demo x");
    tmux.run("send-keys -t demo Escape");
    EXPECT_TRUE(tmux.wait_for("Disk change cancelled")) << tmux.capture();
    tmux.run("send-keys -t demo -l 'ok'");
    // Had the x reached the program, the line would show "xok" and this text would not be found.
    EXPECT_TRUE(tmux.wait_for("Typed:     ok")) << tmux.capture();
    EXPECT_NE(tmux.capture().find("Disk in A: DISK3.TAG"), std::string::npos) << tmux.capture();
    // With the chooser closed, the same key now goes to the program and ends it.
    tmux.run("send-keys -t demo Escape");
    EXPECT_TRUE(tmux.wait_for("pcdemo ended with 0")) << tmux.capture();
}
