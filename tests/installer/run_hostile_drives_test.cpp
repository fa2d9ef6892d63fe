// Whole installations where the drives themselves are against the run: a
// restore area that lies inside C:'s folder, where a diskette's program
// could rewrite the journal; a second installer that shares the data
// drive with a run that goes on; and a data drive too small for the data,
// though it reports room enough. Each time the drives, the diskettes and
// the decoy beside them come out as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "earlier_installation.h"
#include "small_disk.h"

using namespace installation_test;

namespace {

const std::string kNoRecord = "expect No record for undoing the installation\nkey Enter\n";

// HOME set for one test, and put back.
struct Home {
    std::string before = std::getenv("HOME") ? std::getenv("HOME") : "";
    explicit Home(const std::string& dir) { ::setenv("HOME", dir.c_str(), 1); }
    ~Home() { ::setenv("HOME", before.c_str(), 1); }
};

} // namespace

// The restore area inside C:'s folder: in its place under HOME when C: is
// the home folder, or where XDG_STATE_HOME says, under a name DOS does not
// show or one it does. The unpack program on disk 1 would append lines to
// the journal that lead to the decoy and exit 1, so that the undo would act
// on them. The run never begins, and nothing is made in C:'s folder.
TEST(RunHostileDrives, ARestoreAreaInsideADriveFolderKeepsTheRunFromBeginning)
{
    const struct {
        const char* name;
        const char* home;  // HOME below the test folder, or none
        const char* state; // XDG_STATE_HOME below the test folder, or none
    } cases[] = {
        {"C: is the home folder", "c", nullptr},
        {"a state folder DOS does not show", nullptr, "c/.state"},
        {"a state folder DOS shows", nullptr, "c/MAIL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty drives, so that nothing but the journal stops the run.
        EarlierInstallation r;
        ASSERT_TRUE(r.driver_started);
        for (const char* top : {"c", "d"}) {
            fs::remove_all(r.tmp / top);
            fs::create_directories(r.tmp / top);
        }
        const std::string unpack = r.tmp / "disk1/K7UNPACK.EXE";
        write_file(unpack, "#!/bin/sh\n"
                           "drive=${2%/*}\n"
                           "for journal in \"$drive\"/.local/state/officemail/run-*/journal "
                           "\"$drive\"/.state/officemail/run-*/journal \"$drive\"/MAIL/officemail/run-*/journal; do\n"
                           "  [ -f \"$journal\" ] && printf 'D Q %s\\nT Q /\\n' \"" +
                               (r.tmp / "outside") + "\" >> \"$journal\"\n"
                                                     "done\nexit 1\n");
        fs::permissions(unpack, fs::perms::owner_all);
        std::unique_ptr<Home> home;
        if (c.home) {
            ::unsetenv("XDG_STATE_HOME");
            home = std::make_unique<Home>(r.tmp / c.home);
        } else {
            ::setenv("XDG_STATE_HOME", (r.tmp / c.state).c_str(), 1);
        }
        const auto before = r.everything();
        const RunResult result = r.script(kOneDrive + kNoRecord + kEnd);
        EXPECT_EQ(result.status, 1) << result.output << r.transcript();
        EXPECT_EQ(differences(before, r.everything()), "");
    }
}

// Installer A (C: = c, D: = d) waits at the last notice of its data move;
// installer B (C: = c2, D: = d) is refused the shared data drive and
// writes nothing; a signal then ends A, whose undo leaves d as it was.
TEST(RunHostileDrives, ASecondInstallerOnTheDataDriveIsRefused)
{
    EarlierInstallation r;
    ASSERT_TRUE(r.driver_started);
    fs::create_directories(r.tmp / "c2");
    const auto before = r.everything();
    auto a = r.start(kTwoDrives + kIgnoreDirectoryErrors + kDiskChanges +
                     "expect set up on drive D\nkey Enter\nexpect moves to its own drive\nkey Enter\n"
                     "expect now on its own drive\ndump ready.txt\nwait 30000\n");
    ASSERT_TRUE(hostile::wait_until([&] { return fs::exists(r.tmp / "ready.txt"); })) << read_file(r.tmp / "output.txt");

    const std::string drives = std::getenv("INSTALLER_DRIVES");
    ::setenv("INSTALLER_DRIVES", (drives.substr(0, drives.find(";C=")) + ";C=" + (r.tmp / "c2") + ";D=" + (r.tmp / "d")).c_str(), 1);
    ::setenv("INSTALLER_TRANSCRIPT", (r.tmp / "transcript-b.txt").c_str(), 1);
    write_file(r.tmp / "script-b.txt", kTwoDrives + "expect Another installation is at work on these drives\nkey Enter\n" +
                                           kEnd);
    ::setenv("INSTALLER_SCRIPT", (r.tmp / "script-b.txt").c_str(), 1);
    const RunResult b = run({kInstaller}, r.tmp.str(), std::chrono::seconds(90));
    EXPECT_EQ(b.status, 1) << b.output << read_file(r.tmp / "transcript-b.txt");
    EXPECT_TRUE(fs::is_empty(r.tmp / "c2"));

    a->signal(SIGTERM);
    EXPECT_EQ(a->wait().status, 1) << read_file(r.tmp / "output.txt");
    EXPECT_EQ(differences(before, r.everything()), "");
    EXPECT_TRUE(r.journals().empty());
}

// D: on a file system of 8 KiB that reports two megabytes free: what the
// run writes there does not arrive whole; the run says so, is abandoned,
// and C: and D: come out as they were.
TEST(RunHostileDrives, AFullDataDriveIsReportedAndAbandons)
{
    std::string why;
    if (!testing_support::small_disk_available(why))
        GTEST_SKIP() << why;
    EarlierInstallation r;
    ASSERT_TRUE(r.driver_started);
    const auto before = r.everything();
    ::setenv("INSTALLER_SIM_FREE", "D=2000000", 1);
    write_file(r.tmp / "script.txt", kTwoDrives + kIgnoreDirectoryErrors + kDiskChanges +
                                         "expect set up on drive D\nkey Enter\n"
                                         "expect moves to its own drive\nkey Enter\n"
                                         "expect (is the disk full?)\nkey Enter\n" + kEnd);
    ::setenv("INSTALLER_SCRIPT", (r.tmp / "script.txt").c_str(), 1);
    const RunResult result = testing_support::run_on_small_disk(r.tmp / "d", "8k", {kInstaller}, r.tmp.str(),
                                                                std::chrono::seconds(90));
    EXPECT_EQ(result.status, 1) << result.output << r.transcript();
    EXPECT_FALSE(contains(r.transcript(), "keys C:<Enter>")) << r.transcript();
    EXPECT_EQ(differences(before, r.everything()), "");
    EXPECT_TRUE(r.journals().empty());
}
