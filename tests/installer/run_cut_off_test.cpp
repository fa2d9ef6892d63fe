// Runs cut off by SIGKILL at the request for disk 1, after the finishing
// program has put the tools on C:, and the starts that follow: what the
// user changed on C: after the cut-off stays as it is and is named on the
// first screen; the journal of drive folders this start does not map is
// rolled back at once, not kept for a later day; and the record of the run
// holds backups only of what the run replaces, never of the rest of C:.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "earlier_installation.h"

using namespace installation_test;

namespace {

// Kills the installer of `r` at the request for disk 1, after the disk
// rounds over the earlier installation; false when it never gets there.
bool kill_at_disk_1(EarlierInstallation& r)
{
    auto child = r.start(kOneDrive + kIgnoreDirectoryErrors + kDisk2 + kDisk3 +
                         "expect installation disk 1 into drive A\ndump ready.txt\nwait 30000\n");
    if (!hostile::wait_until([&] { return fs::exists(r.tmp / "ready.txt"); }))
        return false;
    child->signal(SIGKILL);
    return child->wait().status == 128 + SIGKILL;
}

// Past the time the run was last alive, and the margin after it.
void after_the_cut_off() { std::this_thread::sleep_for(std::chrono::seconds(4)); }

} // namespace

// What the user does on C: after the crash: a file of the user's that the
// run never touched is edited, a new folder made, a file put into a folder
// the run made, and the start program that the run put in place of the
// user's edited. The next start takes away the rest of the run and names
// what it left.
TEST(RunCutOff, WhatChangedAfterTheCutOffStaysAndIsNamed)
{
    EarlierInstallation r;
    ASSERT_TRUE(r.driver_started);
    fs::create_directories(r.tmp / "c/DOCS");
    write_file(r.c("DOCS/LETTER.TXT"), "Dear Sir\r\n");
    const auto before = r.everything();
    ASSERT_TRUE(kill_at_disk_1(r)) << read_file(r.tmp / "output.txt");
    ASSERT_TRUE(fs::exists(r.c("MAIL/MAN/PACKSACK.1")));
    after_the_cut_off();
    write_file(r.c("DOCS/LETTER.TXT"), "Dear Madam\r\n");
    fs::create_directories(r.tmp / "c/PROJECT");
    write_file(r.c("PROJECT/PLAN.TXT"), "the plan\r\n");
    write_file(r.c("MAIL/MAN/NOTES.TXT"), "my notes\r\n");
    write_file(r.c("K7MAIL.BAT"), "@echo edited\r\n");
    const auto changed = r.everything();
    const RunResult next = r.script("expect was cut off; all it had changed is undone\nkey Enter\n"
                                    "expect left as it is: C:\\MAIL\\MAN\\NOTES.TXT\nkey Enter\n"
                                    "expect left as it is: C:\\K7MAIL.BAT\nkey Enter\n"
                                    "expect Please choose\nkey Esc\n");
    EXPECT_EQ(next.status, 1) << next.output << r.transcript();
    // The run's own work is gone; the user's later work is there, and the
    // folder the run made stays for what the user put into it.
    std::map<std::string, std::string> wanted = before;
    for (const char* later : {"c/DOCS/LETTER.TXT", "c/PROJECT", "c/PROJECT/PLAN.TXT", "c/MAIL/MAN",
                              "c/MAIL/MAN/NOTES.TXT", "c/K7MAIL.BAT"})
        wanted[later] = changed.at(later);
    EXPECT_EQ(differences(wanted, r.everything()), "");
    EXPECT_TRUE(r.journals().empty());
}

// A run cut off on C: = c; the next start maps C: to another folder. The
// journal does not wait for c to be mapped again, when it may meet work
// done there since: it is rolled back at once, and the first screen names
// the folder.
TEST(RunCutOff, AJournalOfOtherFoldersIsRolledBackAtTheNextStart)
{
    EarlierInstallation r;
    ASSERT_TRUE(r.driver_started);
    const auto before = r.everything();
    ASSERT_TRUE(kill_at_disk_1(r)) << read_file(r.tmp / "output.txt");
    ASSERT_EQ(r.journals().size(), 1u);
    fs::create_directories(r.tmp / "c2");
    const std::string drives = std::getenv("INSTALLER_DRIVES");
    ::setenv("INSTALLER_DRIVES", (drives.substr(0, drives.find(";C=")) + ";C=" + (r.tmp / "c2")).c_str(), 1);
    const RunResult next = r.script("expect An installation that was cut off is undone on\ndump cut.txt\nkey Enter\n"
                                    "expect Please choose\nkey Esc\n");
    EXPECT_EQ(next.status, 1) << next.output << r.transcript();
    std::string screen = read_file(r.tmp / "cut.txt");
    for (std::size_t at; (at = screen.find("║\n║")) != std::string::npos;)
        screen.erase(at, 7);
    EXPECT_TRUE(contains(screen, "is undone on " + (r.tmp / "c") + ".")) << screen;
    EXPECT_EQ(differences(before, r.everything()), "");
    EXPECT_TRUE(fs::is_empty(r.tmp / "c2"));
    EXPECT_TRUE(r.journals().empty());
}

// A large file of the user's on C:, beside an earlier installation's start
// program that the finishing program replaces: at the request for disk 1
// the restore area holds a second name or a copy of what the run replaced,
// and nothing the size of the large file.
TEST(RunCutOff, TheRecordKeepsOnlyWhatTheRunReplaces)
{
    EarlierInstallation r;
    ASSERT_TRUE(r.driver_started);
    constexpr std::uintmax_t kLarge = 64u << 20;
    {
        std::ofstream big(r.c("BIG.DAT"), std::ios::binary);
        big.seekp(static_cast<std::streamoff>(kLarge - 1));
        big.put('x');
    }
    const auto before = r.everything();
    ASSERT_TRUE(kill_at_disk_1(r)) << read_file(r.tmp / "output.txt");
    std::uintmax_t stored = 0;
    for (const auto& e : fs::recursive_directory_iterator(r.tmp / "state/officemail")) {
        struct stat st {};
        ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
        EXPECT_LT(static_cast<std::uintmax_t>(st.st_size), kLarge) << e.path();
        if (S_ISREG(st.st_mode) && st.st_nlink == 1)
            stored += static_cast<std::uintmax_t>(st.st_blocks) * 512;
    }
    EXPECT_LT(stored, 1u << 20);
    const RunResult next = r.script("expect was cut off; all it had changed is undone\nkey Enter\n"
                                    "expect Please choose\nkey Esc\n");
    EXPECT_EQ(next.status, 1) << next.output << r.transcript();
    EXPECT_EQ(differences(before, r.everything()), "");
}
