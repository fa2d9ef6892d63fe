// Runs that do not finish, over an earlier installation of the user's on
// C: and D: (files of the user's where the run unpacks, replaces and
// deletes, a folder of the user's the run adds to) and a decoy beside the
// drives: an abandon in the dialogue's ways, a termination signal in a
// scripted run and in a terminal, a signal or Ctrl+Alt+X after a program
// that may write anywhere on C: has written deep in the user's folders,
// and a run killed in the middle of the second diskette and undone at the
// next start. Afterwards every file of
// the drives, the diskettes and the decoy has its name and content of
// before, and the restore area holds no journal. A restore area that is a
// link keeps a run from beginning.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "earlier_installation.h"
#include "tests/pc/tmux_session.h"

using namespace installation_test;

// The dialogue's abandon at the request for disk 1 after the rounds (and
// once more in the exit path's own request), and Ctrl+Alt+X at the last
// notice of the data move, after the run has replaced, added to and
// deleted the user's files on both drives. Every file and folder keeps its
// owner.
TEST(RunUndo, AnAbandonPutsBackEverythingTheRunChanged)
{
    const std::string abandon_disk_1 = "expect installation disk 1 into drive A\nkey Down\nkey Enter\n";
    const struct {
        const char* name;
        std::string script;
    } cases[] = {
        {"abandon at the disk 1 request and in the exit path",
         kTwoDrives + kIgnoreDirectoryErrors + kDisk2 + kDisk3 + abandon_disk_1 + abandon_disk_1},
        {"Ctrl+Alt+X after the data move",
         kTwoDrives + kIgnoreDirectoryErrors + kDiskChanges +
             "expect set up on drive D\nkey Enter\nexpect moves to its own drive\nkey Enter\n"
             "expect now on its own drive\nkey Ctrl+Alt+X\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EarlierInstallation r;
        ASSERT_TRUE(r.driver_started);
        // Run as root over files of another user's, the undo gives them back
        // to their owner.
        if (::geteuid() == 0) {
            for (const char* top : {"c", "d"})
                for (const auto& e : fs::recursive_directory_iterator(r.tmp / top))
                    ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
        }
        const auto before = r.everything();
        const auto owners = r.owners();
        const RunResult result = r.script(c.script + kEnd);
        ASSERT_EQ(result.status, 1) << result.output << r.transcript();
        EXPECT_EQ(differences(before, r.everything()), "");
        EXPECT_EQ(r.owners(), owners);
        EXPECT_EQ(fs::status(r.c("K7MAIL.BAT")).permissions() & fs::perms::all, fs::perms(0750));
        EXPECT_TRUE(r.journals().empty());
    }
}

// SIGTERM, SIGINT and SIGHUP while the run waits for disk 2: the run is
// undone, standard error says so, and the program ends with status 1.
TEST(RunUndo, ATerminationSignalUndoesTheRun)
{
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        EarlierInstallation r;
        ASSERT_TRUE(r.driver_started);
        const auto before = r.everything();
        auto child = r.start(kOneDrive + kIgnoreDirectoryErrors +
                             "expect installation disk 2 into drive A\ndump ready.txt\nwait 30000\n");
        ASSERT_TRUE(hostile::wait_until([&] { return fs::exists(r.tmp / "ready.txt"); }))
            << read_file(r.tmp / "output.txt");
        ASSERT_FALSE(differences(before, r.everything()).empty());
        child->signal(signo);
        EXPECT_EQ(child->wait().status, 1) << read_file(r.tmp / "output.txt");
        // Once the screen is gone, the terminal is told what became of the run.
        EXPECT_NE(read_file(r.tmp / "errors.txt").find("the installation was abandoned; all it had changed is undone"),
                  std::string::npos)
            << read_file(r.tmp / "errors.txt");
        EXPECT_EQ(differences(before, r.everything()), "");
        EXPECT_TRUE(r.journals().empty());
    }
}

// A closed terminal (the tmux session killed: SIGHUP) and SIGTERM in a
// terminal: the run is undone, and after SIGTERM the terminal is back as
// it was, with the status 1 shown.
TEST(RunUndo, AClosedOrSignalledTerminalUndoesTheRun)
{
    for (const bool close_it : {true, false}) {
        SCOPED_TRACE(close_it ? "terminal closed" : "SIGTERM");
        EarlierInstallation r;
        ASSERT_TRUE(r.driver_started);
        ::unsetenv("INSTALLER_TRANSCRIPT");
        const auto before = r.everything();
        pc_test::Tmux tmux;
        std::string why;
        if (!start_installer_in_tmux(tmux, r, "-e XDG_STATE_HOME=" + (r.tmp / "state"), why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(answer_one_drive(tmux)) << tmux.capture();
        ASSERT_TRUE(tmux.wait_for("could not be created")) << tmux.capture();
        tmux.run("send-keys -t demo Down Down Enter");
        ASSERT_TRUE(tmux.wait_for("installation disk 2 into drive A", std::chrono::seconds(30))) << tmux.capture();
        // The installer is the child of the pane's shell.
        const std::string shell = tmux.output("display -p -t demo '#{pane_pid}'");
        const pid_t installer = first_child(shell.substr(0, shell.find('\n')));
        ASSERT_NE(installer, 0) << "no installer under the pane's shell " << shell;
        if (close_it) {
            tmux.run("kill-session -t demo");
            EXPECT_TRUE(hostile::wait_until([&] { return ended(installer); }));
        } else {
            ::kill(installer, SIGTERM);
            ASSERT_TRUE(tmux.wait_for("installer ended with 1")) << tmux.capture();
            EXPECT_FALSE(contains(tmux.capture(), "Office Mail: Installation")) << "the terminal was not restored:\n"
                                                                                 << tmux.capture();
        }
        EXPECT_EQ(differences(before, r.everything()), "");
        EXPECT_TRUE(r.journals().empty());
    }
}

// The installer is killed while the second diskette's piece is being added;
// the program it runs ends with it, as in a power cut. The next start on
// the same drive folders says so on its first screen and puts back what
// the cut-off run had changed, before anything else.
TEST(RunUndo, ARunKilledMidwayIsUndoneAtTheNextStart)
{
    EarlierInstallation r;
    ASSERT_TRUE(r.driver_started);
    // Disk 2's unpack program does its work, tells its process number and
    // then waits to be killed. It may read only on the drives and write
    // only where its command may, so the real program stays on the disk and
    // the number goes into a file beside the part file, in the run's work
    // folder.
    const fs::path unpack = r.tmp.path() / "disk2/K7UNPACK.EXE";
    fs::rename(unpack, r.tmp.path() / "disk2/K7REAL.EXE");
    write_file(unpack.string(), "#!/bin/sh\n\"" + (r.tmp / "disk2/K7REAL.EXE") +
                                    "\" \"$@\"\neval part=\\${$#}\nmarker=\"${part%/*}/UNPACK.PID\"\n"
                                    "echo $$ > \"$marker.new\"\n/bin/mv \"$marker.new\" \"$marker\"\n"
                                    "exec /bin/sleep 60\n");
    fs::permissions(unpack, fs::perms::owner_all);
    const auto before = r.everything();

    auto child = r.start(kOneDrive + kIgnoreDirectoryErrors + kDisk2 + "wait 30000\n");
    fs::path marker;
    ASSERT_TRUE(hostile::wait_until([&] {
        for (const auto& e : fs::directory_iterator(r.tmp / "c"))
            if (fs::exists(e.path() / "UNPACK.PID"))
                marker = e.path() / "UNPACK.PID";
        return !marker.empty();
    })) << read_file(r.tmp / "output.txt");
    const pid_t unpacking = static_cast<pid_t>(std::stol(read_file(marker.string())));
    child->signal(SIGKILL);
    EXPECT_EQ(child->wait().status, 128 + SIGKILL);
    // The program the run had started ends with it, by itself.
    EXPECT_TRUE(hostile::wait_until([&] { return ended(unpacking); }, std::chrono::seconds(10)));
    ASSERT_NE(differences(before, r.everything()), "");
    ASSERT_EQ(r.journals().size(), 1u);

    const RunResult next = r.script("expect was cut off; all it had changed is undone\nkey Enter\n"
                                    "expect Please choose\nkey Esc\n");
    EXPECT_EQ(next.status, 1) << next.output << r.transcript();
    EXPECT_EQ(differences(before, r.everything()), "");
    EXPECT_TRUE(r.journals().empty());
}

// The program that joins the item's second piece may write anywhere on
// C: (its command adds to C:'s root): disk 3's one joins the piece, then
// rewrites a file of the user's deep in a folder of the user's, makes a
// new folder tree and adds to and rewrites in the tools' folder. The run
// installs what it wrote; then a termination signal at the request for
// disk 1, or Ctrl+Alt+X while the program (this time hanging after its
// writes) still runs, undoes the run, and every file comes out as it was,
// the user's rewritten one too.
TEST(RunUndo, AnUndoTakesBackWhatAProgramOfTheWholeDriveWrote)
{
    for (const bool hang : {false, true}) {
        SCOPED_TRACE(hang ? "Ctrl+Alt+X while the program runs" : "a signal after the program");
        EarlierInstallation r;
        ASSERT_TRUE(r.driver_started);
        fs::create_directories(r.tmp / "c/USER/DEEP");
        write_file(r.c("USER/DEEP/NOTE.TXT"), "the user's note\r\n");
        const fs::path unpack = r.tmp.path() / "disk3/K7UNPACK.EXE";
        fs::rename(unpack, r.tmp.path() / "disk3/K7REAL.EXE");
        write_file(unpack.string(), "#!/bin/sh\n\"" + (r.tmp / "disk3/K7REAL.EXE") +
                                        "\" \"$@\" || exit $?\neval part=\\${$#}\nroot=\"${part%/*}\"\n"
                                        "mkdir -p \"$root/USER/DEEP\" \"$root/NEWDIR/SUB\" \"$root/K7MAIL\"\n"
                                        "echo rewritten > \"$root/USER/DEEP/NOTE.TXT\"\n"
                                        "echo deep > \"$root/NEWDIR/SUB/DEEP.TXT\"\n"
                                        "echo added > \"$root/K7MAIL/ADDED.TXT\"\n"
                                        "echo rewritten > \"$root/K7MAIL/MINE.TXT\"\n" +
                                        (hang ? "exec /bin/sleep 60\n" : ""));
        fs::permissions(unpack, fs::perms::owner_all);
        const auto before = r.everything();
        if (hang) {
            // The key comes some two seconds after the program starts; by
            // then its writes stand in its work folder.
            auto child = r.start(kOneDrive + kIgnoreDirectoryErrors + kDisk2 + kDisk3 + "wait 1820\nkey Ctrl+Alt+X\n" +
                                 kEnd);
            EXPECT_TRUE(hostile::wait_until([&] {
                for (const auto& e : fs::directory_iterator(r.tmp / "c"))
                    if (fs::exists(e.path() / "K7MAIL/MINE.TXT"))
                        return true;
                return false;
            })) << read_file(r.tmp / "output.txt");
            EXPECT_EQ(child->wait().status, 1) << read_file(r.tmp / "output.txt");
        } else {
            auto child = r.start(kOneDrive + kIgnoreDirectoryErrors + kDisk2 + kDisk3 +
                                 "expect installation disk 1 into drive A\ndump ready.txt\nwait 30000\n");
            ASSERT_TRUE(hostile::wait_until([&] { return fs::exists(r.tmp / "ready.txt"); }))
                << read_file(r.tmp / "output.txt");
            EXPECT_EQ(read_file(r.c("USER/DEEP/NOTE.TXT")), "rewritten\n");
            EXPECT_EQ(read_file(r.c("NEWDIR/SUB/DEEP.TXT")), "deep\n");
            EXPECT_EQ(read_file(r.c("K7MAIL/ADDED.TXT")), "added\n");
            child->signal(SIGTERM);
            EXPECT_EQ(child->wait().status, 1) << read_file(r.tmp / "output.txt");
        }
        EXPECT_EQ(differences(before, r.everything()), "");
        EXPECT_TRUE(r.journals().empty());
    }
}

// A restore area that is a link: the run does not begin, and nothing is
// written on the drives or where the link leads.
TEST(RunUndo, ARestoreAreaThatIsALinkKeepsTheRunFromBeginning)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    fs::create_directories(r.tmp / "state");
    fs::create_directories(r.tmp / "elsewhere");
    fs::create_directory_symlink(r.tmp / "elsewhere", r.tmp / "state/officemail");
    const RunResult result = r.script(kOneDrive + "expect No record for undoing the installation\nkey Enter\n" + kEnd);
    EXPECT_EQ(result.status, 1) << result.output << r.transcript();
    EXPECT_EQ(r.tree(), "");
    EXPECT_TRUE(fs::is_empty(r.tmp / "elsewhere"));
}
