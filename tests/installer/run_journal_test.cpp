// The run's journal and restore area under hostile conditions: journal
// lines that would lead off the drive's folder are not read, a line cut
// short by a crash ends the journal, the restore area is private and is
// never a link, and an undo does not follow a link that stands in a drive
// folder, acts on no folder but the run's own, gives no file a set-ID bit
// and leaves alone what changed after the cut-off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "installer/journal/restore_area.h"
#include "installer/journal/run_journal.h"
#include "installer/journal/run_rollback.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using installer::JournalRecord;
using installer::ParseRecord;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// XDG_STATE_HOME set for one test, and unset again.
struct StateHome {
    explicit StateHome(const std::string& dir) { ::setenv("XDG_STATE_HOME", dir.c_str(), 1); }
    ~StateHome() { ::unsetenv("XDG_STATE_HOME"); }
};

// The drive line of folder `dir` as drive `drive`.
std::string drive_line(char drive, const std::string& dir)
{
    struct stat st {};
    ::stat(dir.c_str(), &st);
    return std::string("D ") + drive + " " + dir + " " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) +
           "\n";
}

// A restore area in `tmp` with the run folder "run-test" holding backup b1.
struct Area {
    StateHome home;
    std::optional<installer::RestoreArea> area;
    installer::host::Fd run;
    explicit Area(const TempDir& tmp, const std::string& backup) : home(tmp / "state")
    {
        area = installer::OpenRestoreArea(true);
        fs::create_directories(tmp / "state/officemail/run-test");
        write_file(tmp / "state/officemail/run-test/b1", backup);
        if (area)
            run = installer::host::open_child(area->dir.get(), "run-test");
    }
};

TEST(RunJournal, LinesThatLeadOffTheFolderDoNotRead)
{
    for (const char* line : {"A C /..", "A C /MAIL/../..", "A C /MAIL//X", "A C MAIL", "A C /a%2Fb", "A C /a%00b",
                             "A c /MAIL", "A C /MAIL extra", "D C relative/folder 1 2", "D C /c", "R C /MAIL 99999 0 0",
                             "R C /MAIL 755", "F C /X 644 0 0 1 2 3 4 5 6 ../b1", "F C /X 644 0 0 1 2 3 4 5 6",
                             "F C /X 644 1 2 3 4 b1", "L C /X", "Q C /X", "W C /", "T C /", "V C /",
                             "V C /MAIL", "V C /.k7work-1-2/X"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ParseRecord(line).has_value());
    }
}

TEST(RunJournal, RecordsReadBackAsWritten)
{
    JournalRecord file;
    file.type = JournalRecord::Type::file;
    file.drive = 'D';
    file.names = {"MAIL", "name with blank%.txt"};
    file.mode = 0640;
    file.size = 12;
    file.inode = 99;
    file.mtime_s = 1700000000;
    file.mtime_ns = 5;
    file.ctime_s = 1700000001;
    file.ctime_ns = 6;
    file.uid = 65534;
    file.gid = 100;
    file.text = "b12";
    JournalRecord folder;
    folder.type = JournalRecord::Type::drive;
    folder.text = "/tmp/a folder/c";
    folder.device = 2049;
    folder.inode = 77;
    JournalRecord work;
    work.type = JournalRecord::Type::work;
    work.names = {installer::WorkFolderName(123, 4)};
    for (const JournalRecord& r : {file, folder, work}) {
        const std::string line = installer::FormatRecord(r);
        ASSERT_TRUE(line.ends_with('\n'));
        const auto back = ParseRecord(line.substr(0, line.size() - 1));
        ASSERT_TRUE(back.has_value()) << line;
        EXPECT_EQ(installer::FormatRecord(*back), line);
    }
}

// A crash while a line was written: the journal ends before it, and
// nothing after it counts.
TEST(RunJournal, ALineCutShortEndsTheJournal)
{
    const std::string whole = std::string(installer::kJournalHeader) + "D C /c 1 2\nA C /MAIL\n";
    EXPECT_EQ(installer::ParseJournal(whole).size(), 2u);
    EXPECT_EQ(installer::ParseJournal(whole + "A C /K7").size(), 2u);
    EXPECT_EQ(installer::ParseJournal(whole + std::string(4, '\0') + "\nA C /LATER\n").size(), 2u);
    EXPECT_TRUE(installer::ParseJournal("A C /MAIL\n").empty());
}

TEST(RestoreArea, IsPrivateAndNeverALink)
{
    TempDir tmp;
    {
        StateHome home(tmp / "state");
        const auto area = installer::OpenRestoreArea(true);
        ASSERT_TRUE(area.has_value());
        EXPECT_EQ(fs::status(tmp / "state/officemail").permissions() & fs::perms::all, fs::perms::owner_all);
        fs::permissions(tmp / "state/officemail", fs::perms(0755));
        ASSERT_TRUE(installer::OpenRestoreArea(false).has_value());
        EXPECT_EQ(fs::status(tmp / "state/officemail").permissions() & fs::perms::all, fs::perms::owner_all);
    }
    StateHome home(tmp / "linked");
    fs::create_directories(tmp / "linked");
    fs::create_directories(tmp / "elsewhere");
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "linked/officemail");
    EXPECT_FALSE(installer::OpenRestoreArea(true).has_value());
    EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
}

// A link planted in the drive folder where the journal names a folder: the
// undo neither writes the copy through it nor removes what lies behind it,
// and says that it could not put everything back.
TEST(RunRollback, DoesNotFollowALinkInTheDriveFolder)
{
    TempDir tmp;
    StateHome home(tmp / "state");
    fs::create_directories(tmp / "c");
    fs::create_directories(tmp / "outside");
    write_file(tmp / "outside/Y.TXT", "not the run's");
    fs::create_directory_symlink(tmp / "outside", tmp / "c/MAIL");
    const auto area = installer::OpenRestoreArea(true);
    ASSERT_TRUE(area.has_value());
    fs::create_directories(tmp / "state/officemail/run-test");
    write_file(tmp / "state/officemail/run-test/b1", "old content");
    const installer::host::Fd run = installer::host::open_child(area->dir.get(), "run-test");
    ASSERT_TRUE(run);

    const std::string journal = std::string(installer::kJournalHeader) + drive_line('C', tmp / "c") +
                                "F C /MAIL/X.TXT 644 0 0 11 1 0 0 0 0 b1\nA C /MAIL/Y.TXT\n";
    const std::vector<JournalRecord> records = installer::ParseJournal(journal);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FALSE(installer::RollBack(*area, run.get(), records, nullptr, std::nullopt).complete);
    EXPECT_FALSE(fs::exists(tmp / "outside/X.TXT"));
    EXPECT_EQ(read_file(tmp / "outside/Y.TXT"), "not the run's");
}

} // namespace

namespace {

// The undo by the run itself, with C: as the one folder it holds open.
installer::RollBackResult undo_on_c(const Area& a, const TempDir& tmp, const std::string& lines,
                                    std::optional<installer::host::Time> cut_off = std::nullopt)
{
    const installer::host::Fd c = installer::host::open_directory(tmp / "c");
    const std::map<char, int> roots {{'C', c.get()}};
    const auto records = installer::ParseJournal(std::string(installer::kJournalHeader) + lines);
    return installer::RollBack(*a.area, a.run.get(), records, cut_off ? nullptr : &roots, cut_off);
}

} // namespace

// Lines of a drive that is not the run's own, even when they name a real
// folder, are not acted on; a file is never put back with a set-ID bit.
TEST(RunRollback, ActsOnlyOnTheRunsFoldersAndGivesNoSetIdBit)
{
    TempDir tmp;
    fs::create_directories(tmp / "c");
    fs::create_directories(tmp / "outside");
    write_file(tmp / "outside/KEEP.TXT", "not the run's");
    Area a(tmp, "#!/bin/sh\n");
    ASSERT_TRUE(a.area && a.run);
    const auto result = undo_on_c(a, tmp, drive_line('C', tmp / "c") + drive_line('Q', tmp / "outside") +
                                              "A Q /KEEP.TXT\nF C /RUN.SH 6755 0 0 10 1 0 0 0 0 b1\n");
    EXPECT_EQ(read_file(tmp / "outside/KEEP.TXT"), "not the run's");
    EXPECT_EQ(read_file(tmp / "c/RUN.SH"), "#!/bin/sh\n");
    EXPECT_EQ(fs::status(tmp / "c/RUN.SH").permissions(), fs::perms(0755));
    EXPECT_EQ(result.remaining.size(), 2u);
}

// At a later start, what changed after the cut-off stays: a file the run
// made, one it replaced, and a file put into a folder it made, which
// therefore stays too; the rest of the run goes.
TEST(RunRollback, LeavesAloneWhatChangedAfterTheCutOff)
{
    TempDir tmp;
    fs::create_directories(tmp / "c/NEW");
    write_file(tmp / "c/NEW/RUNS.TXT", "the run's");
    write_file(tmp / "c/MADE.TXT", "the run's");
    write_file(tmp / "c/GONE.TXT", "the run's");
    write_file(tmp / "c/OLD.TXT", "the run's");
    Area a(tmp, "before the run");
    ASSERT_TRUE(a.area && a.run);
    struct stat now {};
    ASSERT_EQ(::stat((tmp / "c/GONE.TXT").c_str(), &now), 0);
    const installer::host::Time cut_off {now.st_ctim.tv_sec, now.st_ctim.tv_nsec};
    ::usleep(20000);
    write_file(tmp / "c/NEW/MINE.TXT", "the user's");
    write_file(tmp / "c/MADE.TXT", "the user's");
    write_file(tmp / "c/OLD.TXT", "the user's");
    const auto result = undo_on_c(a, tmp, drive_line('C', tmp / "c") +
                                              "A C /NEW\nA C /MADE.TXT\nA C /GONE.TXT\n"
                                              "F C /OLD.TXT 644 0 0 14 1 0 0 0 0 b1\n",
                                  cut_off);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.left_alone,
              (std::vector<std::string> {"C:\\MADE.TXT", "C:\\NEW\\MINE.TXT", "C:\\OLD.TXT"}));
    EXPECT_EQ(read_file(tmp / "c/NEW/MINE.TXT"), "the user's");
    EXPECT_FALSE(fs::exists(tmp / "c/NEW/RUNS.TXT"));
    EXPECT_FALSE(fs::exists(tmp / "c/GONE.TXT"));
    EXPECT_EQ(read_file(tmp / "c/MADE.TXT"), "the user's");
    EXPECT_EQ(read_file(tmp / "c/OLD.TXT"), "the user's");
}
