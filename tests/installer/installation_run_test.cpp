// Whole installations with the built installer through the scripted front
// end, each on fresh copies of the built diskettes (A: holds the three
// folders) and fresh hard-disk folders C: and D:, with commdrv on a
// private socket: one drive and a separate data drive, the disk changes
// and a wrong or missing diskette, the directory error and its choices,
// abandoning at the disk prompt and at the data-drive notice, the
// conversion of old settings; the installed tree and files against
// fixtures, and the installed tools' round trip on the host. One whole
// installation runs in a real terminal under tmux, and one more there with
// type-ahead, a mouse click and the line editor's keys and history.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "installation_fixture.h"
#include "program_run.h"
#include "test_support.h"
#include "tests/pc/tmux_session.h"

using testing_support::file_exists;
using namespace installation_test;

namespace {

// The attribute file of the sample set's colours, C(1,14,3,0,8).
const char* const kColourAttributes = "1E1E30389E9EB0B830383038B0B8B0B80D0A";

// Waits for the request of installation disk `number` and puts it into
// drive A with the disk chooser (Ctrl-F4, the drive, the number); false when
// the request does not come.
bool change_disk(const pc_test::Tmux& tmux, const std::string& number)
{
    if (!tmux.wait_for("installation disk " + number + " into drive A"))
        return false;
    for (const char* key : {"C-F4", "A", number.c_str(), "Enter"})
        tmux.run(std::string("send-keys -t demo ") + key);
    return true;
}

} // namespace

TEST(InstallationRun, OneDriveInstallsTheTreeAndLeavesTheStartCommand)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    const RunResult result = r.script(kOneDrive + kDiskChanges + kEnd);
    ASSERT_EQ(result.status, 0) << result.output << r.transcript();
    EXPECT_EQ(r.tree(), fixture("one_drive_tree.txt"));
    EXPECT_EQ(read_file(r.c("DRIVE.CFG")), "CCCC1E3082000000000\r\nEN\r\n");
    EXPECT_EQ(hex(read_file(r.c("K7ATTR.DAT"))), kColourAttributes);
    EXPECT_EQ(read_file(r.c("K7DIR.DAT")), "MAIL\r\n");
    // The sample data stay packed in the program drive's folder.
    EXPECT_TRUE(file_exists(r.c("MAIL/DATA.K7A")));

    const std::string t = r.transcript();
    EXPECT_TRUE(contains(t, "swap A: disk2\n")) << t;
    EXPECT_TRUE(contains(t, "swap A: disk3\n")) << t;
    EXPECT_TRUE(contains(t, "run K7FINISH C:\\MAILTOOL.PRT => ")) << t;
    EXPECT_TRUE(contains(t, "keys C:<Enter>\\K7MAIL<Enter>\n")) << t;
    EXPECT_TRUE(contains(t, "host cd " + (r.tmp / "c") + " && " + r.c("K7MAIL.BAT") + "\n")) << t;
    EXPECT_TRUE(contains(result.output, "keys left in the keyboard buffer: C:<Enter>\\K7MAIL<Enter>")) << result.output;
    // No data-drive phase with one drive.
    EXPECT_FALSE(contains(t, "D:\\")) << t;
}

TEST(InstallationRun, SeparateDataDriveMovesTheDataAndTheToolsMakeARoundTrip)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    const RunResult result = r.script(kTwoDrives + kDiskChanges + kDataNotices + kEnd);
    ASSERT_EQ(result.status, 0) << result.output << r.transcript();
    EXPECT_EQ(r.tree(), fixture("two_drives_tree.txt"));
    EXPECT_EQ(read_file(r.c("DRIVE.CFG")), "CDCC1E3082000000000\r\nEN\r\n");
    EXPECT_EQ(hex(read_file(r.c("K7ATTR.DAT"))), kColourAttributes);
    EXPECT_EQ(read_file(r.c("K7DIR.DAT")), "MAIL\r\n");
    EXPECT_EQ(read_file(r.d("K7DIR.DAT")), "MAIL\r\n");
    EXPECT_TRUE(contains(r.transcript(), "keys C:<Enter>\\K7MAIL<Enter>\n")) << r.transcript();

    // The installed tools, run on the host from the installed folder, send
    // the sample message round.
    const std::string trip = r.c("K7MAIL/TRIP");
    const std::string tools = r.c("K7MAIL/");
    fs::create_directories(trip + "/IN");
    const std::vector<std::vector<std::string>> steps = {
        {tools + "PACKSACK.EXE", "ROUNDTRIP", "ENV.LST", "OUTBOX.BAG"},
        {tools + "OPENSACK.EXE", "OUTBOX.BAG", "IN/ENV.TXT"},
        {tools + "REPLYMEM.EXE", "IN/ENV.TXT", "IN/REPLY.TXT"},
        {tools + "BAGSWEEP.EXE", "OUTBOX.BAG"},
    };
    for (const auto& step : steps) {
        const RunResult s = run(step, trip);
        EXPECT_EQ(s.status, 0) << step[0] << ": " << s.output;
    }
    EXPECT_EQ(read_file(trip + "/IN/ENV.TXT"), read_file(trip + "/ENV.LST"));
    EXPECT_TRUE(contains(read_file(trip + "/IN/REPLY.TXT"), "FROM:BOB\r\nSUBJECT: Lunch on Friday"));
}

TEST(InstallationRun, AWrongOrMissingDisketteIsAskedForAgain)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    // Disk 3 where disk 2 belongs, then no disk at all, then disk 2.
    const std::string wrong = "expect installation disk 2 into drive A\nswap A 3\nkey Enter\n"
                              "expect This is not installation disk 2.\nkey Enter\n"
                              "expect installation disk 2 into drive A\nswap A none\nkey Enter\n"
                              "expect installation disk 2 into drive A\nswap A 2\nkey Enter\n";
    const RunResult result = r.script(kOneDrive + wrong + kDisk3 + kDisk1 + kEnd);
    ASSERT_EQ(result.status, 0) << result.output << r.transcript();
    EXPECT_EQ(r.tree(), fixture("one_drive_tree.txt"));
    EXPECT_TRUE(contains(r.transcript(), "swap A: no disk\n")) << r.transcript();
}

// C:\MAIL and C:\MAIL\MAN exist already, with a file of the user's in
// C:\MAIL: both raise the directory error until it is ignored.
TEST(InstallationRun, DirectoryErrorChoices)
{
    const std::string error = "expect could not be created\n";
    struct Case {
        const char* name;
        std::string answers;
        int status;
    } cases[] = {
        {"abandon", error + "key Enter\n", 1},
        {"esc abandons", error + "key Esc\n", 1},
        // The second folder raises the error again until it is ignored.
        {"go on", error + "key Down\nkey Enter\n" + error + "key Down\nkey Enter\n" + kDiskChanges, 0},
        {"ignore later errors", error + "key Down\nkey Down\nkey Enter\n" + kDiskChanges, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation r;
        ASSERT_TRUE(r.driver_started);
        fs::create_directories(r.c("MAIL/MAN"));
        write_file(r.c("MAIL/MINE.TXT"), "mine\r\n");
        const RunResult result = r.script(kOneDrive + c.answers + kEnd);
        ASSERT_EQ(result.status, c.status) << result.output << r.transcript();
        EXPECT_EQ(read_file(r.c("MAIL/MINE.TXT")), "mine\r\n");
        if (c.status == 1) {
            // Nothing the run made is left; what was there stays.
            EXPECT_EQ(r.tree(), "c/MAIL\nc/MAIL/MAN\nc/MAIL/MINE.TXT\n");
            EXPECT_TRUE(contains(r.transcript(), "exit 1\n")) << r.transcript();
        } else {
            EXPECT_TRUE(file_exists(r.c("MAIL/README.TXT")));
            EXPECT_TRUE(file_exists(r.c("K7MAIL/PACKSACK.EXE")));
        }
    }
}

// A working installation is there: its setup program, setup file, move
// list, drive configuration and a folder with a file of its own. The new
// run is abandoned at the prompt for disk 2.
// Choosing to abandon at the disk prompt, or Ctrl+Alt+X there, ends with
// exit code 1 and leaves C: as it was before the run; so does Ctrl+Alt+X
// pressed while the run makes the directories, at once, before any of the
// diskette's programs runs.
TEST(InstallationRun, AbandonAtTheDiskPromptLeavesTheEarlierInstallation)
{
    const struct {
        const char* at;
        const char* way_out;
    } cases[] = {
        {"expect installation disk 2\n", "key Down\nkey Enter\n"},
        {"expect installation disk 2\n", "key Ctrl+Alt+X\n"},
        {"", "key Ctrl+Alt+X\n"},
    };
    for (const auto& [at, way_out] : cases) {
        SCOPED_TRACE(std::string(at) + way_out);
        Installation r;
        ASSERT_TRUE(r.driver_started);
        const std::vector<std::pair<std::string, std::string>> earlier = {
            {"K7SETUP.EXE", "old setup program"}, {"K7SETUP.DAT", "old setup file"},
            {"K7MOVE.LST", "old move list"},      {"DRIVE.CFG", "CCCC0707000200000000\r\nEN\r\n"},
            {"K7READ.TXT", "old read-me"},        {"OLD/KEEP.TXT", "kept"},
        };
        for (const auto& [name, content] : earlier) {
            fs::create_directories(fs::path(r.c(name)).parent_path());
            write_file(r.c(name), content);
        }
        const std::string before = r.tree();
        const RunResult result = r.script(kOneDrive + at + way_out + kEnd);
        ASSERT_EQ(result.status, 1) << result.output << r.transcript();
        EXPECT_EQ(r.tree(), before);
        for (const auto& [name, content] : earlier)
            EXPECT_EQ(read_file(r.c(name)), content) << name;
        EXPECT_FALSE(contains(r.transcript(), "keys ")) << r.transcript();
        if (*at == '\0') {
            EXPECT_FALSE(contains(r.transcript(), "run ")) << r.transcript();
        }
    }
}

// The data drive refuses writes: its notice comes back until Esc, which
// abandons once disk 1 is back; nothing the run made stays on C: or D:,
// and the old drive configuration is back.
TEST(InstallationRun, EscAtTheDataDriveNoticeAbandons)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    ::setenv("INSTALLER_SIM_READONLY", "D", 1);
    write_file(r.c("DRIVE.CFG"), "CCCC0707000200000000\r\nEN\r\n");
    const std::string notice = "expect data drive cannot be written\n";
    const RunResult result =
        r.script(kTwoDrives + kDiskChanges + "expect set up on drive D\nkey Enter\n" + notice + "key Enter\n" + notice +
                 "key Esc\n" + kEnd);
    ASSERT_EQ(result.status, 1) << result.output << r.transcript();
    EXPECT_EQ(r.tree(), "c/DRIVE.CFG\n");
    EXPECT_EQ(read_file(r.c("DRIVE.CFG")), "CCCC0707000200000000\r\nEN\r\n");
    EXPECT_TRUE(contains(r.transcript(), "exit 1\n")) << r.transcript();
}

// The old settings go only when the converter made the new ones.
TEST(InstallationRun, OldSettingsStayUnlessConverted)
{
    struct Case {
        const char* name;
        std::string old_settings;
        bool with_converter;
        bool converted;
    } cases[] = {
        {"valid", "USER=alice\r\nPORT=COM2\r\nSPEED=9600\r\n", true, true},
        {"refused", "USER=alice\r\nPORT=COM9\r\n", true, false},
        // The converter comes with the item; without the item there is none.
        {"no converter", "USER=alice\r\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation r;
        ASSERT_TRUE(r.driver_started);
        write_file(r.c("K7OLD.CFG"), c.old_settings);
        if (!c.with_converter)
            write_file(r.tmp / "disk1/K7ITEMS.LST", "");
        const RunResult result = r.script(kOneDrive + kDiskChanges + kEnd);
        ASSERT_EQ(result.status, 0) << result.output << r.transcript();
        EXPECT_TRUE(contains(r.transcript(), "run C:\\K7CONV.EXE C:\\K7OLD.CFG C:\\K7NEW.CFG")) << r.transcript();
        EXPECT_EQ(file_exists(r.c("K7NEW.CFG")), c.converted);
        EXPECT_EQ(file_exists(r.c("K7OLD.CFG")), !c.converted);
        if (!c.converted) {
            EXPECT_EQ(read_file(r.c("K7OLD.CFG")), c.old_settings);
        }
    }
}

// Three items: MAILTOOL as on the set, EXTRA whole on disk 2 beside
// MAILTOOL's first piece, and GHOST on no disk at all. Each item's piece
// is taken on every disk, and only items with pieces are finished.
TEST(InstallationRun, EveryItemOnADiskIsTakenAndOnlyFoundItemsAreFinished)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    write_file(r.tmp / "disk1/K7ITEMS.LST", ":\\MAILTOOL\r\n:\\EXTRA\r\n:\\GHOST\r\n");
    write_file(r.tmp / "disk2/EXTRA.K7A",
               read_file(r.tmp / "disk2/MAILTOOL.K7A") + read_file(r.tmp / "disk3/MAILTOOL.K7A"));
    const RunResult result = r.script(kOneDrive + kDiskChanges + kEnd);
    ASSERT_EQ(result.status, 0) << result.output << r.transcript();
    const std::string t = r.transcript();
    EXPECT_TRUE(contains(t, "run K7UNPACK  A:\\MAILTOOL.K7A C:\\MAILTOOL.PRT => ")) << t;
    EXPECT_TRUE(contains(t, "run K7UNPACK  A:\\EXTRA.K7A C:\\EXTRA.PRT => ")) << t;
    EXPECT_TRUE(contains(t, "run K7UNPACK  C:\\MAILTOOL.PRT + A:\\MAILTOOL.K7A C:\\MAILTOOL.PRT => ")) << t;
    EXPECT_TRUE(contains(t, "run K7FINISH C:\\MAILTOOL.PRT => ")) << t;
    EXPECT_TRUE(contains(t, "run K7FINISH C:\\EXTRA.PRT => ")) << t;
    EXPECT_FALSE(contains(t, "GHOST")) << t;
    EXPECT_FALSE(file_exists(r.c("EXTRA.PRT")));
    EXPECT_EQ(r.tree(), fixture("one_drive_tree.txt"));
}

// What the data move leaves on the program drive: a move list that does
// not carry the data keeps the data-only folder and its archive there, and
// says so; a data-only folder that still holds a file of the user's stays,
// and that is said too.
TEST(InstallationRun, WhatTheDataMoveLeavesIsReported)
{
    const struct {
        const char* name;
        bool empty_move_list;
        std::string notices;
    } cases[] = {
        {"data not carried", true,
         "expect The data of C:\\MAIL\\DATA.K7A did not reach the data drive\nkey Enter\n"},
        {"folder in use", false,
         "expect The directory C:\\MAIL\\DATA could not be removed\nkey Enter\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation r;
        ASSERT_TRUE(r.driver_started);
        std::string directory_errors;
        if (c.empty_move_list) {
            write_file(r.tmp / "disk1/K7MOVE.LST", "");
        } else {
            fs::create_directories(r.c("MAIL/DATA"));
            write_file(r.c("MAIL/DATA/MINE.TXT"), "mine\r\n");
            directory_errors = "expect could not be created\nkey Down\nkey Down\nkey Enter\n";
        }
        const RunResult result =
            r.script(kTwoDrives + directory_errors + kDiskChanges +
                     "expect set up on drive D\nkey Enter\nexpect moves to its own drive\nkey Enter\n" + c.notices +
                     "expect now on its own drive\nkey Enter\n" + kEnd);
        ASSERT_EQ(result.status, 0) << result.output << r.transcript();
        EXPECT_EQ(file_exists(r.c("MAIL/DATA.K7A")), c.empty_move_list);
        EXPECT_TRUE(fs::is_directory(r.c("MAIL/DATA")));
        EXPECT_EQ(fs::is_empty(r.d("MAIL/DATA")), c.empty_move_list);
        if (!c.empty_move_list) {
            EXPECT_EQ(read_file(r.c("MAIL/DATA/MINE.TXT")), "mine\r\n");
        }
    }
}

// The disk set laid out in one folder of the hard disk, installed onto
// that same drive: every disk's tag is found without a change, each
// archive is unpacked once, and the set's own files stay as they were.
TEST(InstallationRun, FromTheHardDiskOntoItself)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    const fs::path c = r.tmp.path() / "c";
    for (const char* disk : {"disk3", "disk2", "disk1"})
        fs::copy(r.tmp.path() / disk, c, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    write_file(r.c("MAILTOOL.K7A"),
               read_file(r.tmp / "disk2/MAILTOOL.K7A") + read_file(r.tmp / "disk3/MAILTOOL.K7A"));
    // An entry without the placeholder, whose archive is its own target's
    // name on this drive; and an archive for the data-only folder, whose
    // entry the next round searches under the name of a file the first
    // round unpacked (C:\MAIL\DATA.K7A).
    write_file(r.c("INSTALL.LST"), read_file(r.c("INSTALL.LST")) + "P:\\K7BIN\r\n");
    fs::copy_file(r.c("%DIR/MAN.K7A"), r.c("K7BIN.K7A"));
    fs::copy_file(r.c("%DIR/MAN.K7A"), r.c("%DIR/DATA.K7A"));
    const std::string move_list = read_file(r.c("K7MOVE.LST"));
    const std::string setup = read_file(r.c("K7SETUP.DAT"));
    ::setenv("INSTALLER_START", "C:\\INSTALL.EXE", 1);
    const RunResult result = r.script(kOneDrive + kEnd);
    ASSERT_EQ(result.status, 0) << result.output << r.transcript();
    const std::string t = r.transcript();
    const auto count = [&](const std::string& part) {
        int n = 0;
        for (std::size_t at = t.find(part); at != std::string::npos; at = t.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("run K7UNPACK C:\\%DIR.K7A C:\\MAIL.K7A"), 1) << t;
    EXPECT_EQ(count("run K7UNPACK  C:\\MAILTOOL.K7A C:\\MAILTOOL.PRT"), 1) << t;
    EXPECT_EQ(count("run K7UNPACK C:\\K7SRC001.K7A C:\\K7BIN.K7A"), 1) << t;
    EXPECT_EQ(count("run K7UNPACK C:\\%DIR\\DATA.K7A C:\\MAIL\\DATA.K7A"), 1) << t;
    // No command names one file as its source and its target, and none
    // takes the run's own output for the set's archive.
    for (const std::string& line : test_program::lines_of(t)) {
        std::istringstream words(line.substr(0, line.find(" => ")));
        std::string run, program, from, to;
        words >> run >> program >> from >> to;
        if (program == "K7UNPACK") {
            EXPECT_NE(from, to) << line;
        }
        EXPECT_FALSE(contains(line, "run K7UNPACK C:\\MAIL\\DATA.K7A")) << line;
    }
    EXPECT_TRUE(file_exists(r.c("K7BIN/PACKSACK.1")));
    EXPECT_FALSE(file_exists(r.c("K7SRC001.K7A")));
    EXPECT_EQ(read_file(r.c("K7BIN.K7A")), read_file(r.c("%DIR/MAN.K7A")));
    EXPECT_FALSE(contains(t, "swap")) << t;
    EXPECT_EQ(read_file(r.c("K7MOVE.LST")), move_list);
    EXPECT_EQ(read_file(r.c("K7SETUP.DAT")), setup);
    EXPECT_TRUE(file_exists(r.c("K7MAIL/PACKSACK.EXE")));
    EXPECT_TRUE(contains(t, "keys C:<Enter>\\K7MAIL<Enter>\n")) << t;
}

// A whole installation in a terminal, typed as a person types it, the
// disks changed with the disk chooser (Ctrl-F4, the drive, the number),
// and the start program it leaves run at the command prompt.
TEST(InstallationInTerminal, InstallsFromTheThreeDiskettes)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    pc_test::Tmux tmux;
    std::string why;
    if (!start_installer_in_tmux(tmux, r, "", why))
        GTEST_SKIP() << why;
    ASSERT_TRUE(answer_one_drive(tmux)) << tmux.capture();
    for (const char* number : {"2", "3", "1"})
        ASSERT_TRUE(change_disk(tmux, number)) << tmux.capture();
    // The keys it leaves run the start program at the command prompt,
    // which exit leaves.
    ASSERT_TRUE(tmux.wait_for("To send a message round through the tools", std::chrono::seconds(30))) << tmux.capture();
    EXPECT_TRUE(contains(tmux.capture(), "A:\\>C:")) << tmux.capture();
    EXPECT_EQ(r.tree(), fixture("one_drive_tree.txt"));
    tmux.run("send-keys -t demo exit Enter");
    ASSERT_TRUE(tmux.wait_for("installer ended with 0")) << tmux.capture();
    const std::string screen = tmux.capture();
    EXPECT_FALSE(contains(screen, "keys left in the keyboard buffer")) << screen;
    EXPECT_FALSE(contains(screen, "C:\\>")) << screen;
}

// In a real terminal a person picks the separate data drive by typing its
// first letter and clicking, then edits the directory name with the cursor
// keys, Backspace, overwrite and the answers history: a refused name
// comes back with Up, is mended with Delete and accepted.
TEST(InstallationInTerminal, TypeAheadAClickAndTheLineEditor)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    pc_test::Tmux tmux;
    std::string why;
    if (!start_installer_in_tmux(tmux, r, "-e INSTALLER_SIM_MOUSE=2", why))
        GTEST_SKIP() << why;
    const auto keys = [&](const std::string& k) { tmux.run("send-keys -t demo " + k); };
    // The field's row: the line under the question.
    const auto field = [&] {
        const std::string screen = tmux.capture();
        const std::size_t at = screen.find("installation directory");
        const std::size_t row = screen.find('\n', at);
        return at == std::string::npos ? std::string() : screen.substr(row + 1, screen.find('\n', row + 1) - row - 1);
    };
    const auto field_shows = [&](const std::string& text) {
        for (int i = 0; i < 50; ++i) {
            if (contains(field(), text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };

    keys("S");
    ASSERT_TRUE(tmux.wait_for("S═")) << tmux.capture(); // the typed letter stands in the frame
    // A left click (an SGR mouse report, press and release) accepts the bar.
    tmux.run("send-keys -t demo -H 1b 5b 3c 30 3b 34 30 3b 31 32 4d 1b 5b 3c 30 3b 34 30 3b 31 32 6d");
    ASSERT_TRUE(tmux.wait_for("receive the programs")) << tmux.capture();
    keys("C Enter");
    ASSERT_TRUE(tmux.wait_for("receive the data")) << tmux.capture();
    keys("D Enter");
    ASSERT_TRUE(tmux.wait_for("put on drive D")) << tmux.capture();
    keys("Enter");
    ASSERT_TRUE(tmux.wait_for("installation directory")) << tmux.capture();
    keys("M A X L Left BSpace I");
    ASSERT_TRUE(field_shows("MAIL____")) << field();
    keys("Insert Home T Insert Home Right Right Space");
    ASSERT_TRUE(field_shows("TA IL___")) << field();
    keys("Enter");
    ASSERT_TRUE(tmux.wait_for("cannot be used for a directory")) << tmux.capture();
    keys("Enter");
    ASSERT_TRUE(field_shows("________")) << field();
    keys("Up");
    ASSERT_TRUE(field_shows("TA IL___")) << field();
    keys("Home Right Right Delete");
    ASSERT_TRUE(field_shows("TAIL____")) << field();
    keys("Enter");
    for (const char* number : {"2", "3", "1"})
        ASSERT_TRUE(change_disk(tmux, number)) << tmux.capture();
    for (const char* notice : {"set up on drive D", "moves to its own drive", "now on its own drive"}) {
        ASSERT_TRUE(tmux.wait_for(notice, std::chrono::seconds(20))) << tmux.capture();
        keys("Enter");
    }
    ASSERT_TRUE(tmux.wait_for("C:\\>", std::chrono::seconds(30))) << tmux.capture();
    keys("exit Enter");
    ASSERT_TRUE(tmux.wait_for("installer ended with 0")) << tmux.capture();
    EXPECT_EQ(read_file(r.c("K7DIR.DAT")), "TAIL\r\n");
    EXPECT_EQ(read_file(r.d("K7DIR.DAT")), "TAIL\r\n");
}
