// The built installer end to end: through the scripted front end without
// the resident driver, on an old DOS, with a failing expanded-memory
// manager, and with commdrv running; and in a real terminal under tmux.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_run.h"
#include "test_support.h"
#include "tests/pc/tmux_session.h"

using testing_support::read_file;
using testing_support::run;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

const std::string kInstaller = INSTALLER_PATH;
const std::string kCommdrv = COMMDRV_PATH;
const char* const kNoDriverText = "The communications driver of the mail service is not loaded; load it first.";

const char* const kSettings[] = {"INSTALLER_DRIVES", "INSTALLER_START", "INSTALLER_TRANSCRIPT", "INSTALLER_SIM_CLOCK",
                                 "INSTALLER_TIME_LIMIT", "INSTALLER_SCRIPT", "INSTALLER_DRIVER", "INSTALLER_SIM_DOS",
                                 "INSTALLER_SIM_EMS", "INSTALLER_SIM_MULTITASKER", "XDG_STATE_HOME"};

// One run of the installer in a fresh folder: C: is empty, so the message
// file is the program's own copy beside it, and the resident driver's
// socket is one of the folder's own, so that no driver of the machine is
// found.
struct InstallerRun {
    TempDir tmp;
    std::string socket = tmp / "commdrv.sock";
    bool driver_started = false;

    InstallerRun()
    {
        std::filesystem::create_directories(tmp / "c");
        ::setenv("INSTALLER_DRIVES", ("C=" + (tmp / "c")).c_str(), 1);
        ::setenv("INSTALLER_START", "C:\\INSTALL.EXE", 1);
        ::setenv("INSTALLER_TRANSCRIPT", (tmp / "transcript.txt").c_str(), 1);
        ::setenv("INSTALLER_SIM_CLOCK", "1991-03-05 12:00:00", 1);
        ::setenv("INSTALLER_TIME_LIMIT", "20", 1);
        ::setenv("INSTALLER_DRIVER", socket.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (tmp / "state").c_str(), 1);
    }
    ~InstallerRun()
    {
        if (driver_started)
            run({kCommdrv, "stop", "--socket", socket}, tmp.str(), std::chrono::seconds(10));
        for (const char* v : kSettings)
            ::unsetenv(v);
    }
    // Fresh copies of the installation diskettes in drive A:, the program
    // started from A:\ and C: still the empty folder.
    std::string use_disks()
    {
        std::string drives = "A=";
        test_program::copy_diskettes(DISK_SET_DIR, tmp.path());
        for (const char* disk : test_program::kDiskNames)
            drives += (drives.size() > 2 ? "|" : "") + (tmp / disk);
        drives += ";C=" + (tmp / "c");
        ::setenv("INSTALLER_DRIVES", drives.c_str(), 1);
        ::setenv("INSTALLER_START", "A:\\INSTALL.EXE", 1);
        return drives;
    }
    // Starts commdrv on the run's own socket, with no line.
    bool start_driver()
    {
        const RunResult r = run({kCommdrv, "start", "--socket", socket, "--line", "none"}, tmp.str());
        driver_started = r.status == 0;
        return driver_started;
    }
    RunResult script(const std::string& text)
    {
        write_file(tmp / "script.txt", text);
        ::setenv("INSTALLER_SCRIPT", (tmp / "script.txt").c_str(), 1);
        return run({kInstaller}, tmp.str(), std::chrono::seconds(30));
    }
    std::string transcript() const { return read_file(tmp / "transcript.txt"); }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(InstallerProgram, WithoutTheDriverItEndsAtTheDriverCheck)
{
    InstallerRun r;
    const RunResult result = r.script(std::string("expect ") + kNoDriverText + "\ndump screen.txt\n");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(contains(result.output, std::string("installer: ") + kNoDriverText)) << result.output;
    EXPECT_EQ(read_file(r.tmp / "screen.txt").substr(0, std::string(kNoDriverText).size()), kNoDriverText);
    // Once the terminal is back, the end says how to start a driver.
    const std::string how_to = "installer: no resident driver answers on INSTALLER_DRIVER (" + r.socket +
                               "): start one there with \"commdrv start --socket " + r.socket + " --line none\"";
    EXPECT_TRUE(contains(result.output, how_to)) << result.output;
    EXPECT_EQ(r.transcript(), std::string("beep\nnotice ") + how_to.substr(11) +
                                  ", or unset INSTALLER_DRIVER and installer starts its own\nend " + kNoDriverText +
                                  "\nexit 1\n");
}

TEST(InstallerProgram, AnOldDosIsRefusedBeforeAnythingIsShown)
{
    InstallerRun r;
    ::setenv("INSTALLER_SIM_DOS", "2.11", 1);
    const RunResult result = r.script("");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(result.output, "installer: DOS 3.00 or later required")) << result.output;
    EXPECT_EQ(r.transcript(), "beep\nend DOS 3.00 or later required\nexit 0\n");
}

TEST(InstallerProgram, AFailingExpandedMemoryManagerEndsTheProgramWithBothTexts)
{
    InstallerRun r;
    ASSERT_TRUE(r.start_driver());
    ::setenv("INSTALLER_SIM_EMS", "4.0,64,32,80", 1);
    const RunResult result = r.script("");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(result.output, "installer: Error during swap with expanded memory or disk file.\n"
                                        "Attempting to terminate process.")) << result.output;
    EXPECT_TRUE(contains(r.transcript(), "beep\n")) << r.transcript();
}

TEST(InstallerProgram, WithTheDriverItShowsTheTitleAndEscAtTheFirstQuestionEnds)
{
    InstallerRun r;
    r.use_disks();
    ASSERT_TRUE(r.start_driver());
    // A working expanded-memory manager that is busy at first changes nothing.
    ::setenv("INSTALLER_SIM_EMS", "4.0,64,32,82", 1);
    const RunResult result = r.script("expect Separate data drive\ndump screen.txt\nkey Esc\n");
    // Esc at the first question abandons the installation.
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(contains(read_file(r.tmp / "screen.txt"), "Office Mail: Installation"));
    EXPECT_EQ(r.transcript(), "exit 1\n");
    // The driver keeps the colours of the installation list's colour line.
    const RunResult status = run({kCommdrv, "status", "--socket", r.socket}, r.tmp.str());
    EXPECT_TRUE(contains(status.output, "colours 010Eh 0300h")) << status.output;
    EXPECT_TRUE(contains(status.output, "video B800h:0000h")) << status.output;
}

// Under either multitasker the program writes into the shadow buffer; the
// start-up screen must still reach the user's screen.
TEST(InstallerProgram, TheStartUpScreenShowsUnderAMultitasker)
{
    for (const char* kind : {"desqview", "topview"}) {
        SCOPED_TRACE(kind);
        InstallerRun r;
        r.use_disks();
        ASSERT_TRUE(r.start_driver());
        ::setenv("INSTALLER_SIM_MULTITASKER", kind, 1);
        const RunResult result = r.script("expect Separate data drive\ndump screen.txt\nkey Esc\n");
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_TRUE(contains(read_file(r.tmp / "screen.txt"), "Office Mail: Installation"));
    }
}

namespace {

// Row `row` (from 1) of the text part and of the attribute part of a dump
// made with attributes.
std::string dump_row(const std::string& dump, int row)
{
    std::size_t at = 0;
    for (int r = 1; r < row; ++r)
        at = dump.find('\n', at) + 1;
    return dump.substr(at, dump.find('\n', at) - at);
}
std::string attribute_row(const std::string& dump, int row) { return dump_row(dump, 25 + row); }
// The attribute of column `column` (from 1) in an attribute row.
std::string attribute_at(const std::string& row, int column)
{
    return row.substr(static_cast<std::size_t>(column - 1) * 3, 2);
}

} // namespace

TEST(InstallerProgram, TheTitleBoxTakesTheColoursOfTheDisplaysSpec)
{
    struct Case {
        const char* video;
        const char* bare, *box;
        const char* driver_colours;
        const char* shadow; // the shadow attribute 8 draws its own cells, 0 lets the screen show through
    };
    // The diskettes' colour line is M(0,7,7,0,0) C(1,14,3,0,8).
    for (const Case& c : {Case {"colour", "1E", "30", "colours 010Eh 0300h", "░░"},
                          Case {"mono", "07", "70", "colours 0007h 0700h", ""}}) {
        SCOPED_TRACE(c.video);
        InstallerRun r;
        r.use_disks();
        ASSERT_TRUE(r.start_driver());
        ::setenv("INSTALLER_SIM_VIDEO", c.video, 1);
        const RunResult result = r.script("expect Separate data drive\ndump screen.txt attributes\nkey Esc\n");
        ::unsetenv("INSTALLER_SIM_VIDEO");
        EXPECT_EQ(result.status, 1) << result.output;
        const std::string dump = read_file(r.tmp / "screen.txt");
        EXPECT_EQ(dump_row(dump, 2), std::string(26, ' ') + "╔═══════════════════════════╗");
        EXPECT_EQ(dump_row(dump, 4), std::string(26, ' ') + "║ Office Mail: Installation ║" + c.shadow);
        const std::string title_row = attribute_row(dump, 4);
        EXPECT_EQ(attribute_at(title_row, 1), c.bare) << title_row;
        EXPECT_EQ(attribute_at(title_row, 29), c.box) << title_row;
        const RunResult status = run({kCommdrv, "status", "--socket", r.socket}, r.tmp.str());
        EXPECT_TRUE(contains(status.output, c.driver_colours)) << status.output;
    }
}

TEST(InstallerProgram, AnInstallationListWithoutUsableColoursOrNoneAtAllEndsWithItsNotice)
{
    struct Case {
        const char* name;
        const char* list; // nullptr: no installation list
        const char* notice;
    };
    const char* const kMissing = "The installation list is missing";
    const char* const kNoColours = "The installation list has no colour settings";
    for (const Case& c : {Case {"no list", nullptr, kMissing},
                          Case {"no M spec", "list\r\nC(1,14,3,0,8)\r\n", kNoColours},
                          Case {"no C spec on a colour display", "list\r\nM(0,7,7,0,0)\r\n", kNoColours},
                          Case {"a colour above 15", "list\r\nM(0,7,7,0,0) C(1,16,3,0,8)\r\n", kNoColours}}) {
        SCOPED_TRACE(c.name);
        InstallerRun r;
        r.use_disks();
        ASSERT_TRUE(r.start_driver());
        const std::filesystem::path list = r.tmp / "disk1/INSTALL.LST";
        if (c.list)
            write_file(list, c.list);
        else
            std::filesystem::remove(list);
        const RunResult result = r.script(std::string("expect ") + c.notice + "\nkey Enter\n");
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(r.transcript(), "beep\nexit 1\n");
    }
}

// Started from C:, where there is no installation list, the exit path asks
// for disk 1 in C:. Continue keeps asking; Abandon there ends the program.
TEST(InstallerProgram, AbandoningTheExitPathsDiskRequestEndsTheProgram)
{
    InstallerRun r;
    ASSERT_TRUE(r.start_driver());
    const RunResult result = r.script("expect The installation list is missing\ndump screen.txt\nkey Enter\n"
                                      "expect Please insert installation disk 1 into drive C\nkey Enter\n"
                                      "expect This is not installation disk 1\nkey Enter\n"
                                      "expect Please insert installation disk 1 into drive C\nkey Down\nkey Enter\n");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(contains(r.transcript(), "exit 1\n")) << r.transcript();
    // The clock is off during the installation: no time it drew stays.
    const std::string screen = read_file(r.tmp / "screen.txt");
    EXPECT_FALSE(contains(screen.substr(0, screen.find('\n')), "12:00")) << screen;
}

TEST(InstallerProgram, TheAnswersLeadToTheInstallationRun)
{
    InstallerRun r;
    std::filesystem::create_directories(r.tmp / "d");
    ::setenv("INSTALLER_DRIVES", (r.use_disks() + ";D=" + (r.tmp / "d")).c_str(), 1);
    ASSERT_TRUE(r.start_driver());
    const RunResult result = r.script("expect Separate data drive\nkey Down\nkey Enter\n"
                                      "expect receive the programs\ntype c\nkey Enter\n"
                                      "expect receive the data\ntype d\nkey Enter\n"
                                      "expect put on drive D\nexpect OK\nkey Enter\n"
                                      "expect installation directory\ntype mail\nkey Enter\n"
                                      "expect Creating directory C:\\MAIL\n");
    // The script ends while the run goes on asking; the run it cut off
    // leaves nothing behind.
    EXPECT_NE(result.status, 2) << result.output;
    EXPECT_FALSE(contains(result.output, "expect")) << result.output;
    EXPECT_TRUE(std::filesystem::is_empty(r.tmp / "c"));
}

namespace {

// The installer in a tmux session of its own, with commdrv running.
class InstallerInTmux : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux is not installed";
        ::unsetenv("INSTALLER_TRANSCRIPT");
        ASSERT_TRUE(r.start_driver());
        drives = r.use_disks();
        start(100, 30);
    }
    // Starts the installer in a session "demo" of the given size.
    void start(int columns, int rows)
    {
        if (tmux.run(test_program::installer_session(kInstaller, columns, rows, drives, r.socket,
                                                     "-e INSTALLER_SIM_CLOCK='1991-03-05 12:00:00'")) != 0)
            GTEST_SKIP() << "tmux cannot start a session here";
        if (!tmux.wait_for("Office Mail: Installation"))
            GTEST_SKIP() << "no usable terminal environment: " << tmux.capture();
    }

    std::string drives;

    InstallerRun r;
    pc_test::Tmux tmux;
};

} // namespace

// On an 80 by 25 terminal the disk chooser takes the screen's bottom row:
// nothing of the status line stays beside its prompt.
TEST_F(InstallerInTmux, TheDiskChoosersPromptCoversTheWholeBottomRow)
{
    tmux.run("kill-session -t demo");
    start(80, 25);
    ASSERT_TRUE(tmux.wait_for("Esc Go back")) << tmux.capture();
    tmux.run("send-keys -t demo C-F4");
    ASSERT_TRUE(tmux.wait_for("Disk change: which drive")) << tmux.capture();
    EXPECT_FALSE(contains(tmux.capture(), "Go back")) << tmux.capture();
    tmux.run("send-keys -t demo Escape");
    ASSERT_TRUE(tmux.wait_for("Disk change cancelled")) << tmux.capture();
    EXPECT_FALSE(contains(tmux.capture(), "Go back")) << tmux.capture();
    tmux.run("send-keys -t demo Escape");
    EXPECT_TRUE(tmux.wait_for("installer ended with 1")) << tmux.capture();
}

TEST_F(InstallerInTmux, ShowsTheTitleAndEscRestoresTheTerminal)
{
    ASSERT_TRUE(tmux.wait_for("Separate data drive")) << tmux.capture();
    tmux.run("send-keys -t demo Escape");
    ASSERT_TRUE(tmux.wait_for("installer ended with 1")) << tmux.capture();
    EXPECT_FALSE(contains(tmux.capture(), "Office Mail: Installation")) << "the terminal was not restored:\n"
                                                                         << tmux.capture();
}
