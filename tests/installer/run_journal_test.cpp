// The run's journal and restore area under hostile conditions: journal
// lines that would lead off the drive's folder are not read, a line cut
// short by a crash ends the journal, the restore area is private and is
// never a link, and an undo does not follow a link that stands in a drive
// folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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

TEST(RunJournal, LinesThatLeadOffTheFolderDoNotRead)
{
    for (const char* line : {"A C /..", "A C /MAIL/../..", "A C /MAIL//X", "A C MAIL", "A C /a%2Fb", "A C /a%00b",
                             "A c /MAIL", "A C /MAIL extra", "D C relative/folder", "R C /MAIL 99999",
                             "F C /X 644 1 2 3 4 ../b1", "F C /X 644 1 2 3 4", "L C /X", "Q C /X"}) {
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
    file.text = "b12";
    JournalRecord folder;
    folder.type = JournalRecord::Type::drive;
    folder.text = "/tmp/a folder/c";
    for (const JournalRecord& r : {file, folder}) {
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
    const std::string whole = std::string(installer::kJournalHeader) + "D C /c\nA C /MAIL\n";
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

    const std::string journal = std::string(installer::kJournalHeader) + "D C " + (tmp / "c") +
                                "\nF C /MAIL/X.TXT 644 11 1 0 0 b1\nA C /MAIL/Y.TXT\n";
    const std::vector<JournalRecord> records = installer::ParseJournal(journal);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FALSE(installer::RollBack(*area, run.get(), records));
    EXPECT_FALSE(fs::exists(tmp / "outside/X.TXT"));
    EXPECT_EQ(read_file(tmp / "outside/Y.TXT"), "not the run's");
}

} // namespace
