// The hot keys in the built installer: commdrv started on a private socket
// without a line, the installer run through its scripted front end on
// fresh copies of the diskettes, and the hot keys pressed in the first
// question's pick list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "program_run.h"
#include "test_support.h"

namespace {

using testing_support::read_file;
using testing_support::run;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

using test_program::lines_of;

// Runs the installer from A:\ with `script`, the diskettes copied into a
// fresh folder and the flag file of the memory key on the first one; the
// script's dumps name files in `tmp`.
RunResult run_installer(const TempDir& tmp, const std::string& script)
{
    const std::string socket = tmp / "commdrv.sock";
    test_program::copy_diskettes(DISK_SET_DIR, tmp.path());
    std::filesystem::create_directories(tmp / "c");
    write_file(tmp / "disk1/K7MEMORY.FLG", "");
    const RunResult started = run({COMMDRV_PATH, "start", "--socket", socket, "--line", "none"}, tmp.str());
    if (started.status != 0)
        return started;

    const test_program::RunSettings settings(
        "A=" + (tmp / "disk1") + "|" + (tmp / "disk2") + "|" + (tmp / "disk3") + ";C=" + (tmp / "c"), "A:\\INSTALL.EXE",
        tmp / "transcript.txt", socket, tmp / "script.txt");
    write_file(tmp / "script.txt", script);
    const RunResult result = run({INSTALLER_PATH}, tmp.str(), std::chrono::seconds(30));
    run({COMMDRV_PATH, "stop", "--socket", socket}, tmp.str(), std::chrono::seconds(10));
    return result;
}

// In the pick list of the first question: Alt-E opens the name box, Alt-E
// there does nothing and Alt-T is refused above it; a name in a directory
// that does not exist is an error; Alt-X shows the memory figures, Alt-V
// the path box on the data drive, F5 nothing; after all of them the list
// is as it was, its bar still on the second entry.
TEST(HotKeysProgram, PopupsOverTheFirstQuestionLeaveItAsItWas)
{
    TempDir tmp;
    const auto dump = [&](const char* name, bool attributes) {
        return "dump " + (tmp / name) + (attributes ? " attributes\n" : "\n");
    };
    const RunResult result = run_installer(tmp, "expect Separate data drive\n"
                                                 "key Down\n" +
                                                     dump("before.txt", true) +
                                                     "key Alt+E\n"
                                                     "expect File to edit\n"
                                                     "key Alt+E\n"
                                                     "key Alt+T\n"
                                                     "expect This key cannot be used\n" +
                                                     dump("refused.txt", true) +
                                                     "key Enter\n"
                                                     "type c:\\nowhere\\x.txt\n"
                                                     "key Enter\n"
                                                     "expect That is not a valid file name.\n"
                                                     "key Enter\n"
                                                     "key Alt+X\n"
                                                     "expect near/far heap:\n" +
                                                     dump("memory.txt", false) +
                                                     "key Enter\n"
                                                     "key Alt+V\n"
                                                     "expect Path to show\n" +
                                                     dump("path.txt", false) +
                                                     "key Esc\n"
                                                     "key F5\n" +
                                                     dump("after.txt", true) + "key Esc\n");
    ASSERT_EQ(result.status, 1) << result.output; // Esc in the first question abandons the installation

    const std::vector<std::string> before = lines_of(read_file(tmp / "before.txt"));
    const std::vector<std::string> refused = lines_of(read_file(tmp / "refused.txt"));
    ASSERT_EQ(before.size(), 50u);
    ASSERT_EQ(refused.size(), 50u);
    // The notice stands over the name box, in the box colours, with its shadow.
    EXPECT_NE(refused[9].find("Please║ ║ This key cannot be used while another key's window is open. ║░░║░░"), std::string::npos)
        << refused[9];
    EXPECT_EQ(refused[34].substr(3 * 8, 8), "30 30 30") << refused[34];
    EXPECT_EQ(refused[34].substr(3 * 71, 5), "08 08") << refused[34];

    const std::vector<std::string> memory = lines_of(read_file(tmp / "memory.txt"));
    ASSERT_GE(memory.size(), 10u);
    EXPECT_TRUE(std::regex_search(memory[9], std::regex("║ near/far heap: \\d+/ \\d+\\. Msg cache: \\d+ ║"))) << memory[9];

    const std::vector<std::string> path = lines_of(read_file(tmp / "path.txt"));
    ASSERT_GE(path.size(), 11u);
    EXPECT_NE(path[10].find("║ A:\\____"), std::string::npos) << path[10];

    EXPECT_EQ(lines_of(read_file(tmp / "after.txt")), before);
}

} // namespace
