// The demo program run by its two front ends: scripted (the screen dump
// compared with a fixture, the transcript, the ways a script run fails)
// and in a real terminal under tmux.
#include "test_support.h"
#include "tmux_session.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using testing_support::read_file;
using testing_support::run;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

const std::string kFixtures = PC_FIXTURES;

// A run of pcdemo in a fresh folder: C: and two disks for A:.
struct DemoRun {
    TempDir tmp;
    DemoRun()
    {
        for (const char* d : {"c", "disk1", "disk2"})
            std::filesystem::create_directories(tmp / d);
        write_file(tmp / "disk1/DISK1.TAG", "1");
        write_file(tmp / "disk2/DISK2.TAG", "2");
        ::setenv("INSTALLER_DRIVES", ("A=" + (tmp / "disk1") + "|" + (tmp / "disk2") + ";C=" + (tmp / "c")).c_str(), 1);
        ::setenv("INSTALLER_START", "C:\\PCDEMO.EXE", 1);
        ::setenv("INSTALLER_TRANSCRIPT", (tmp / "transcript.txt").c_str(), 1);
        ::setenv("INSTALLER_SIM_CLOCK", "1991-03-05 12:00:00", 1);
        ::setenv("INSTALLER_TIME_LIMIT", "20", 1);
    }
    ~DemoRun()
    {
        for (const char* v : {"INSTALLER_DRIVES", "INSTALLER_START", "INSTALLER_TRANSCRIPT", "INSTALLER_SIM_CLOCK",
                              "INSTALLER_TIME_LIMIT", "INSTALLER_SCRIPT"})
            ::unsetenv(v);
    }
    testing_support::RunResult script(const std::string& text)
    {
        write_file(tmp / "script.txt", text);
        ::setenv("INSTALLER_SCRIPT", (tmp / "script.txt").c_str(), 1);
        return run({PCDEMO_PATH}, tmp.str(), std::chrono::seconds(30));
    }
};

} // namespace

TEST(Pcdemo, AScriptedRunDumpsTheScreenAndWritesTheTranscript)
{
    DemoRun demo;
    auto r = demo.script(read_file(kFixtures + "/pcdemo.script"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file(demo.tmp / "screen.txt"), read_file(kFixtures + "/pcdemo_screen.txt"));
    // The frame in yellow on blue, the title white on red, the fields white
    // on blue and the status line black on grey, after the same text.
    EXPECT_EQ(read_file(demo.tmp / "attributes.txt"),
              read_file(kFixtures + "/pcdemo_screen.txt") + read_file(kFixtures + "/pcdemo_attributes.txt"));
    std::string c = demo.tmp / "c";
    EXPECT_EQ(read_file(demo.tmp / "transcript.txt"),
              "beep\nswap A: disk2\nkeys C:<Enter>\\PCDEMO<Enter>\nhost cd " + c + " && " + c + "/PCDEMO\nexit 0\n");
    EXPECT_NE(r.output.find("keys left in the keyboard buffer: C:<Enter>\\PCDEMO<Enter>"), std::string::npos) << r.output;
}

TEST(Pcdemo, AScriptRunFailsClearlyWhenTheScriptIsUsedUpOrAnExpectFails)
{
    DemoRun demo;
    auto used_up = demo.script("key Enter\n");
    EXPECT_EQ(used_up.status, 3);
    EXPECT_NE(used_up.output.find("the script is used up while the program waits for a key"), std::string::npos);
    EXPECT_NE(read_file(demo.tmp / "transcript.txt").find("exit 3"), std::string::npos);

    auto start = std::chrono::steady_clock::now();
    auto missing = demo.script("expect Nothing like this\n");
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.output.find("script line 1: \"Nothing like this\" did not appear"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // The transcript keeps the screen the expect looked at.
    std::string record = read_file(demo.tmp / "transcript.txt");
    EXPECT_NE(record.find("\n|      \u2554\u2550"), std::string::npos) << record;
    EXPECT_NE(record.find("\n|      \u2551  Keys arrive here."), std::string::npos) << record;

    auto bad = demo.script("key Hyper+Q\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("script line 1"), std::string::npos);
    ::setenv("INSTALLER_TRANSCRIPT", (demo.tmp / "no/such/folder/t.txt").c_str(), 1);
    auto unwritable = demo.script("key Esc\n");
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.output.find("cannot write the transcript"), std::string::npos);
    ::setenv("INSTALLER_DRIVES", "C=/no/such/folder", 1);
    auto unmapped = demo.script("key Esc\n");
    EXPECT_EQ(unmapped.status, 2);
    EXPECT_NE(unmapped.output.find("INSTALLER_DRIVES"), std::string::npos);
}

TEST(Pcdemo, TheLinesOfAScriptThatTheRunDidNotComeToAreNamed)
{
    DemoRun demo;
    auto r = demo.script("expect Virtual PC demo\nkey Esc\n# after the end\nkey Enter\n  expect Never\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("the program ended before the script: 2 commands from line 4 on were not used"),
              std::string::npos)
        << r.output;
    std::string record = read_file(demo.tmp / "transcript.txt");
    EXPECT_NE(record.find("unused script line 4: key Enter\nunused script line 5: expect Never\n"), std::string::npos)
        << record;
    // A script used to its end names nothing.
    auto whole = demo.script("key Esc\n");
    EXPECT_EQ(read_file(demo.tmp / "transcript.txt").find("unused"), std::string::npos);
}

namespace {

using pc_test::Tmux;

// Starts pcdemo in a tmux session of its own and waits for its frame;
// false (with `why` set) when this machine cannot run it.
bool start_in_tmux(const Tmux& tmux, DemoRun& demo, std::string& why)
{
    std::string drives = "A=" + (demo.tmp / "disk1") + "|" + (demo.tmp / "disk2") + ";C=" + (demo.tmp / "c");
    return tmux.start_pcdemo(PCDEMO_PATH, drives, why);
}

// pcdemo running in a terminal of its own; skipped where tmux cannot run.
class PcdemoInTmux : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux is not installed";
        ::unsetenv("INSTALLER_TRANSCRIPT");
        std::string why;
        if (!start_in_tmux(tmux, demo, why))
            GTEST_SKIP() << why;
    }

    DemoRun demo;
    Tmux tmux;
};

} // namespace

TEST_F(PcdemoInTmux, RunsInARealTerminal)
{
    EXPECT_NE(tmux.capture().find("\u2554\u2550\u2550"), std::string::npos) << "no frame glyphs:\n" << tmux.capture();
    tmux.run("send-keys -t demo -l 'hello'");
    EXPECT_TRUE(tmux.wait_for("Typed:     hello")) << tmux.capture();
    tmux.run("send-keys -t demo C-F4 a 2");
    EXPECT_TRUE(tmux.wait_for("Disk in A: DISK2.TAG")) << tmux.capture();
    tmux.run("send-keys -t demo M-x");
    EXPECT_TRUE(tmux.wait_for("Last key:  Alt+X")) << tmux.capture();
    tmux.run("send-keys -t demo Escape");
    ASSERT_TRUE(tmux.wait_for("pcdemo ended with 0")) << tmux.capture();
    std::string after = tmux.capture();
    EXPECT_NE(after.find("they stand for the host command"), std::string::npos) << after;
    EXPECT_EQ(after.find("Virtual PC demo"), std::string::npos) << "the terminal was not restored:\n" << after;
}

TEST_F(PcdemoInTmux, TakesTheEditKeys)
{
    struct Case {
        const char* keys; // as tmux names them
        const char* shown;
    } cases[] = {
        {"C-h", "Ctrl+Backspace"}, {"C-Right", "Ctrl+Right"}, {"C-Left", "Ctrl+Left"}, {"C-Home", "Ctrl+Home"},
        {"C-End", "Ctrl+End"},     {"PPage", "PgUp"},         {"C-PPage", "Ctrl+PgUp"}, {"NPage", "PgDn"},
        {"DC", "Del"},             {"M-F4", "Alt+F4"},        {"S-F1", "Shift+F1"},   {"C-F10", "Ctrl+F10"},
        {"M-s", "Alt+S"},          {"C-M-x", "Alt+X"},        {"End", "End"},         {"Home", "Home"},
    };
    for (const auto& c : cases) {
        tmux.run(std::string("send-keys -t demo ") + c.keys);
        EXPECT_TRUE(tmux.wait_for(std::string("Last key:  ") + c.shown + " ")) << c.keys << "\n" << tmux.capture();
    }
    // Ctrl+Backspace clears what was typed.
    tmux.run("send-keys -t demo -l 'abc'");
    ASSERT_TRUE(tmux.wait_for("Typed:     abc")) << tmux.capture();
    tmux.run("send-keys -t demo C-h");
    EXPECT_TRUE(tmux.wait_for("Last key:  Ctrl+Backspace")) << tmux.capture();
    EXPECT_EQ(tmux.capture().find("Typed:     abc"), std::string::npos) << tmux.capture();
}

TEST_F(PcdemoInTmux, ShowsTheCursorShape)
{
    std::string term = tmux.output("show -gv default-terminal");
    while (!term.empty() && (term.back() == '\n' || term.back() == '\r'))
        term.pop_back();
    if (std::system(("infocmp -x '" + term + "' 2>/dev/null | grep -q 'Ss='").c_str()) != 0)
        GTEST_SKIP() << "the terminal tmux offers (" << term << ") has no cursor styles";
    // What pcdemo writes to the terminal from now on.
    std::string raw = demo.tmp / "raw.out";
    ASSERT_EQ(tmux.run("pipe-pane -o -t demo 'cat >> " + raw + "'"), 0);
    // Ins turns the keyboard's insert state on: the half block, shown as a
    // bar; again off: the underline.
    // The cursor style the terminal was last told, once it is `wanted`.
    auto last_style_becomes = [&](const std::string& wanted) {
        std::string last;
        for (int i = 0; i < 50; ++i) {
            std::string out = read_file(raw);
            std::size_t end = out.rfind(" q");
            std::size_t start = end == std::string::npos ? end : out.rfind("\x1b[", end);
            last = start == std::string::npos ? "" : out.substr(start, end + 2 - start);
            if (last == wanted)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return last;
    };
    tmux.run("send-keys -t demo IC");
    EXPECT_EQ(last_style_becomes("\x1b[5 q"), "\x1b[5 q");
    tmux.run("send-keys -t demo IC");
    EXPECT_EQ(last_style_becomes("\x1b[3 q"), "\x1b[3 q");
    // The terminal's own style is put back at the end.
    tmux.run("send-keys -t demo Escape");
    ASSERT_TRUE(tmux.wait_for("pcdemo ended with 0")) << tmux.capture();
    EXPECT_EQ(last_style_becomes("\x1b[2 q"), "\x1b[2 q");
}

TEST_F(PcdemoInTmux, ASignalEndsTheRunAndRestoresTheTerminal)
{
    // The pane runs a shell whose child is pcdemo; signal that child.
    std::string pid = tmux.output("display -p -t demo '#{pane_pid}'");
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r'))
        pid.pop_back();
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(std::system(("kill -TERM $(pgrep -P " + pid + ")").c_str()), 0);
    ASSERT_TRUE(tmux.wait_for("pcdemo ended with 143")) << tmux.capture();
    std::string after = tmux.capture();
    EXPECT_NE(after.find("ended by signal 15"), std::string::npos) << after;
    EXPECT_EQ(after.find("Virtual PC demo"), std::string::npos) << "the terminal was not restored:\n" << after;
}
