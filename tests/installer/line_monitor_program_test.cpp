// The line monitor in the built installer: commdrv started on a private
// socket with a loopback TCP peer as its line, the installer run through
// its scripted front end on fresh copies of the diskettes, the monitor
// started and stopped with Alt-M.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "line_peers.h"
#include "program_run.h"
#include "test_support.h"

namespace {

using testing_support::read_file;
using testing_support::run;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

using test_program::lines_of;
using test_program::RunSettings;

TEST(LineMonitorProgram, AltMShowsTheLineInTheStatusRowAndSwitchesItOff)
{
    TempDir tmp;
    const std::string socket = tmp / "commdrv.sock";
    test_program::copy_diskettes(DISK_SET_DIR, tmp.path());
    std::filesystem::create_directories(tmp / "c");

    test_line::TcpPeer peer;
    const RunResult started = run({COMMDRV_PATH, "start", "--socket", socket, "--line", peer.line_option()}, tmp.str());
    ASSERT_EQ(started.status, 0) << started.output;
    peer.connected();
    peer.send("ATZ\r\x1b[1mOK\a\r\nDONE");

    const RunSettings settings("A=" + (tmp / "disk1") + "|" + (tmp / "disk2") + "|" + (tmp / "disk3") + ";C=" + (tmp / "c"),
                               "A:\\INSTALL.EXE", tmp / "transcript.txt", socket, tmp / "script.txt");
    write_file(tmp / "script.txt", "expect Esc Go back\n"
                                   "key Alt+M\n"
                                   "expect Switch the monitor off\n"
                                   "key Down\n"
                                   "key Enter\n"
                                   "expect OK\u2591DONE\n"
                                   "dump " + (tmp / "on.txt") + " attributes\n"
                                   "key Alt+M\n"
                                   "expect Switch the monitor off\n"
                                   "key Down\n"
                                   "key Down\n"
                                   "key Enter\n"
                                   "expect Line monitor off\n"
                                   "dump " + (tmp / "off.txt") + "\n");
    const RunResult result = run({INSTALLER_PATH}, tmp.str(), std::chrono::seconds(30));
    run({COMMDRV_PATH, "stop", "--socket", socket}, tmp.str(), std::chrono::seconds(10));

    const std::vector<std::string> on = lines_of(read_file(tmp / "on.txt"));
    ASSERT_EQ(on.size(), 50u) << result.output;
    // CR shows as the character 176, the escape sequence and the line feed
    // not at all; the rest of the row is blank.
    EXPECT_EQ(on[24], " Line" + std::string(60, ' ') + "ATZ\u2591OK\u2591DONE");
    EXPECT_EQ(on[49].substr(0, 3 * 76), [] {
        std::string attrs;
        for (int i = 0; i < 76; ++i)
            attrs += "30 ";
        return attrs;
    }());
    const std::vector<std::string> off = lines_of(read_file(tmp / "off.txt"));
    ASSERT_EQ(off.size(), 25u);
    EXPECT_EQ(off[24], " Line monitor off");
    EXPECT_NE(read_file(tmp / "transcript.txt").find("beep\n"), std::string::npos) << read_file(tmp / "transcript.txt");
}

} // namespace
