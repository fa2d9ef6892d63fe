// Whole installations with the built installer through the scripted front
// end, for the tests that run them: fresh copies of the built diskettes in
// A:, fresh folders for C: and D:, commdrv on a socket of the run's own and
// a restore area of its own; the answers and disk changes of the sample
// installations as script pieces; the trees of the drives, by name or by
// name and content; the installer started in a terminal under tmux.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "program_run.h"
#include "test_support.h"
#include "tests/pc/tmux_session.h"

namespace installation_test {

using testing_support::read_file;
using testing_support::run;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;

inline const std::string kInstaller = INSTALLER_PATH;
inline const std::string kCommdrv = COMMDRV_PATH;
inline const std::string kDiskSet = DISKS_DIR;
inline const std::string kFixtures = FIXTURES_DIR;

inline const char* const kSettings[] = {"INSTALLER_DRIVES",     "INSTALLER_START",      "INSTALLER_TRANSCRIPT",
                                        "INSTALLER_SIM_CLOCK",  "INSTALLER_TIME_LIMIT", "INSTALLER_SCRIPT",
                                        "INSTALLER_DRIVER",     "INSTALLER_SIM_SPEED",  "INSTALLER_SIM_READONLY",
                                        "INSTALLER_SIM_FREE",   "XDG_STATE_HOME"};

// The questions for one drive, and for a separate data drive D:.
inline const std::string kOneDrive = "expect Please choose\nkey Enter\n"
                                     "expect receive the programs\ntype C\nkey Enter\n"
                                     "expect installation directory\ntype MAIL\nkey Enter\n";
inline const std::string kTwoDrives = "expect Please choose\nkey Down\nkey Enter\n"
                                      "expect receive the programs\ntype C\nkey Enter\n"
                                      "expect receive the data\ntype D\nkey Enter\n"
                                      "expect put on drive D\nkey Enter\n"
                                      "expect installation directory\ntype MAIL\nkey Enter\n";
// One change for each diskette, then disk 1 back.
inline const std::string kDisk2 = "expect installation disk 2 into drive A\nswap A 2\nkey Enter\n";
inline const std::string kDisk3 = "expect installation disk 3 into drive A\nswap A 3\nkey Enter\n";
inline const std::string kDisk1 = "expect installation disk 1 into drive A\nswap A 1\nkey Enter\n";
inline const std::string kDiskChanges = kDisk2 + kDisk3 + kDisk1;
// The three notices of the data-drive phase.
inline const std::string kDataNotices = "expect set up on drive D\nkey Enter\n"
                                        "expect moves to its own drive\nkey Enter\n"
                                        "expect now on its own drive\nkey Enter\n";
inline const std::string kEnd = "wait 20\n";

// A fresh installation: the diskettes copied, C: and D: empty, commdrv
// started on a socket of the run's own.
struct Installation {
    TempDir tmp;
    std::string socket = tmp / "commdrv.sock";
    bool driver_started = false;

    Installation()
    {
        test_program::copy_diskettes(kDiskSet, tmp.path());
        fs::create_directories(tmp / "c");
        fs::create_directories(tmp / "d");
        ::setenv("INSTALLER_DRIVES",
                 ("A=" + (tmp / "disk1") + "|" + (tmp / "disk2") + "|" + (tmp / "disk3") + ";C=" + (tmp / "c") +
                  ";D=" + (tmp / "d"))
                     .c_str(),
                 1);
        ::setenv("INSTALLER_START", "A:\\INSTALL.EXE", 1);
        ::setenv("INSTALLER_TRANSCRIPT", (tmp / "transcript.txt").c_str(), 1);
        ::setenv("INSTALLER_SIM_CLOCK", "1991-03-05 12:00:00", 1);
        // The notices wait a second or three each; the clock runs fast so
        // that every expect finds its text in time.
        ::setenv("INSTALLER_SIM_SPEED", "50", 1);
        ::setenv("INSTALLER_TIME_LIMIT", "60", 1);
        ::setenv("INSTALLER_DRIVER", socket.c_str(), 1);
        // The journal of each run goes to a restore area of the test's own.
        ::setenv("XDG_STATE_HOME", (tmp / "state").c_str(), 1);
        driver_started = run({kCommdrv, "start", "--socket", socket, "--line", "none"}, tmp.str()).status == 0;
    }
    ~Installation()
    {
        if (driver_started)
            run({kCommdrv, "stop", "--socket", socket}, tmp.str(), std::chrono::seconds(10));
        for (const char* v : kSettings)
            ::unsetenv(v);
    }
    RunResult script(const std::string& text)
    {
        write_file(tmp / "script.txt", text);
        ::setenv("INSTALLER_SCRIPT", (tmp / "script.txt").c_str(), 1);
        return run({kInstaller}, tmp.str(), std::chrono::seconds(90));
    }
    std::string transcript() const { return read_file(tmp / "transcript.txt"); }
    std::string c(const std::string& name) const { return tmp / ("c/" + name); }
    std::string d(const std::string& name) const { return tmp / ("d/" + name); }

    // Every file and folder on C: and D:, as "c/NAME/NAME" lines in order.
    std::string tree() const
    {
        std::set<std::string> names;
        for (const char* drive : {"c", "d"})
            for (const auto& e : fs::recursive_directory_iterator(tmp.path() / drive))
                names.insert(fs::relative(e.path(), tmp.path()).string());
        std::string text;
        for (const std::string& n : names)
            text += n + "\n";
        return text;
    }
};

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string fixture(const std::string& name) { return read_file(kFixtures + "/" + name); }

inline std::string hex(const std::string& bytes)
{
    std::ostringstream out;
    for (const unsigned char c : bytes)
        out << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
    return out.str();
}

// Every file and folder below `top`, by its path from `top`, with each
// file's content and "<folder>" for a folder: two trees compare equal when
// every name and every byte is the same.
inline std::map<std::string, std::string> tree_with_contents(const fs::path& top)
{
    std::map<std::string, std::string> tree;
    if (!fs::exists(top))
        return tree;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        const std::string name = fs::relative(e.path(), top).string();
        tree[name] = e.is_directory() ? std::string("<folder>") : read_file(e.path().string());
    }
    return tree;
}

// Starts the installer of `r` in tmux session "demo" on a 100x30 pane, from
// A:, fast, with the further `-e` settings `extra`, and waits for its first
// menu; false (with `why` set) when this machine cannot run it. The pane
// stays a while after the installer ends and shows its exit status.
inline bool start_installer_in_tmux(const pc_test::Tmux& tmux, const Installation& r, const std::string& extra,
                                    std::string& why)
{
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
        why = "tmux is not installed";
        return false;
    }
    const std::string drives = std::getenv("INSTALLER_DRIVES");
    if (tmux.run(test_program::installer_session(kInstaller, 100, 30, drives, r.socket,
                                                 extra + " -e INSTALLER_SIM_SPEED=20")) != 0) {
        why = "tmux cannot start a session here";
        return false;
    }
    if (!tmux.wait_for("Please choose")) {
        why = "no usable terminal environment: " + tmux.capture();
        return false;
    }
    return true;
}

// Answers the questions for one drive and the directory MAIL in the tmux
// session "demo", as a person types them; false when a question does not
// come.
inline bool answer_one_drive(const pc_test::Tmux& tmux)
{
    const auto keys = [&](const std::string& k) { tmux.run("send-keys -t demo " + k); };
    keys("Enter");
    if (!tmux.wait_for("receive the programs"))
        return false;
    keys("C Enter");
    if (!tmux.wait_for("installation directory"))
        return false;
    keys("M A I L Enter");
    return true;
}

} // namespace installation_test
