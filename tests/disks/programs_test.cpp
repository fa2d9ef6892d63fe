// K7UNPACK and K7FINISH run on their own: unpacking into a directory,
// joining the pieces of an item and finishing it, and what they refuse:
// damaged archives, hostile member names, links, a missing piece, a write
// that fails, a full disk, targets that climb with "..", and argument
// lists of no known form.
#include "archive_fixture.h"
#include "small_disk.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

using disk_test::Member;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

namespace fs = std::filesystem;

namespace {

// Under the sanitizers the program's own runtime writes to the same
// limited standard error, so a file-size limit cannot stand in for a full
// disk there.
constexpr bool kSanitized = testing_support::kAddressSanitizer;

// Each element of `args` reaches the program as one argument, so the "+" of the joining form is
// passed as an element of its own.
testing_support::RunResult unpack(const std::vector<std::string>& args, const std::string& cwd)
{
    std::vector<std::string> argv{K7UNPACK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::run(argv, cwd);
}

// Passes the part file as the sole argument; the test of the usage text calls the program directly
// to leave it out.
testing_support::RunResult finish(const std::string& part, const std::string& cwd)
{
    return testing_support::run({K7FINISH_PATH, part}, cwd);
}

// The directory entry stands before the file inside it, and README.TXT lies at the top level, so
// tests can check a nested and a plain member.
std::vector<Member> tools_members()
{
    return {{Member::Kind::directory, "BIN", ""},
            {Member::Kind::file, "BIN/PACKSACK.EXE", std::string(5000, 'p')},
            {Member::Kind::file, "README.TXT", "read me\r\n"}};
}

// The directory must exist, since fs::is_empty throws for a missing path; tests create it first.
bool empty_dir(const std::string& dir) { return fs::is_empty(dir); }

} // namespace

// The target c/MAIL.K7A stands for the directory c/MAIL, its extension dropped, and that must be
// matched with the existing c/Mail.
TEST(Unpack, WritesEveryMemberIntoTheDirectoryTheTargetNamesAndReplacesOldFiles)
{
    testing_support::TempDir t;
    disk_test::write_archive(t / "TOOLS.K7A", tools_members());
    // The directory exists in another case, as a case-blind DOS sees it.
    fs::create_directories(t / "c/Mail");
    // Longer than the new content, so a file overwritten without being cut would keep a tail and
    // fail the comparison.
    write_file(t / "c/Mail/README.TXT", "an old read-me that is longer than the new one");

    auto r = unpack({t / "TOOLS.K7A", t / "c/MAIL.K7A"}, t.str());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file(t / "c/Mail/README.TXT"), "read me\r\n");
    EXPECT_EQ(read_file(t / "c/Mail/BIN/PACKSACK.EXE"), std::string(5000, 'p'));
    // Neither a second directory in the target's spelling nor a file of the target's full name may
    // appear.
    EXPECT_FALSE(fs::exists(t / "c/MAIL"));
    EXPECT_FALSE(fs::exists(t / "c/MAIL.K7A"));
}

TEST(Unpack, PiecesJoinedAcrossDisketteRoundsFinishIntoTheItemsDirectory)
{
    testing_support::TempDir t;
    disk_test::write_archive(t / "WHOLE", tools_members());
    auto pieces = disk_test::split_bytes(read_file(t / "WHOLE"), 3);
    // The loop below indexes three pieces, and rounding in split_bytes can give fewer for tiny
    // input, so stop here if the count is off.
    ASSERT_EQ(pieces.size(), 3u);
    for (int n = 0; n < 3; ++n) {
        fs::create_directories(t / ("disk" + std::to_string(n + 1)));
        write_file(t / ("disk" + std::to_string(n + 1) + "/ITEM.K7A"), pieces[static_cast<std::size_t>(n)]);
    }
    fs::create_directories(t / "c/DIR");
    std::string part = t / "c/DIR/ITEM.PRT";

    // With a .PRT target the two-argument form copies the piece unchanged instead of unpacking it;
    // a third of a gzip file could not be unpacked alone.
    ASSERT_EQ(unpack({t / "disk1/ITEM.K7A", part}, t.str()).status, 0);
    EXPECT_EQ(read_file(part), pieces[0]);
    // The rounds must go in disk order, because each one appends its piece to the part file, which
    // is both first source and target.
    for (const char* disk : {"disk2", "disk3"}) {
        auto r = unpack({part, "+", t / (std::string(disk) + "/ITEM.K7A"), part}, t.str());
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // Compared before finishing, which removes the part file on success.
    EXPECT_EQ(read_file(part), read_file(t / "WHOLE"));

    auto r = finish(part, t.str());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file(t / "c/DIR/README.TXT"), "read me\r\n");
    EXPECT_TRUE(file_exists(t / "c/DIR/BIN/PACKSACK.EXE"));
    EXPECT_FALSE(file_exists(part));
    // Nothing but the members and the (removed) part file: no temporary
    // file left beside them.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t / "c/DIR"))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so sort before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIN", "README.TXT"}));
}

TEST(Unpack, RefusesBadArchivesAndHostileMembersWithoutWritingAnything)
{
    struct Case {
        const char* what;
        std::vector<Member> members; // empty: use `bytes` as the archive
        std::string bytes;
        const char* message;
    };
    testing_support::TempDir t;
    disk_test::write_archive(t / "GOOD", tools_members());
    std::string good = read_file(t / "GOOD");
    const std::vector<Case> cases = {
        {"no archive", {}, "this is not an archive\r\n", "is no readable archive"},
        {"empty file", {}, "", "is no readable archive"},
        {"cut short", {}, good.substr(0, good.size() / 2), "truncated"},
        {"member ../x", {{Member::Kind::file, "OK.TXT", "ok"}, {Member::Kind::file, "../x", "out"}}, "", "leads out"},
        {"member A/../../x", {{Member::Kind::file, "A/../../x", "out"}}, "", "leads out"},
        {"member /etc/x", {{Member::Kind::file, "/etc/x", "out"}}, "", "absolute name"},
        {"symbolic link", {{Member::Kind::symlink, "ETC", "/etc"}, {Member::Kind::file, "ETC/x", "out"}}, "", "is a link"},
        {"hard link", {{Member::Kind::file, "A", "a"}, {Member::Kind::hardlink, "B", "/etc/passwd"}}, "", "is a link"},
        {"a file where a directory goes",
         {{Member::Kind::directory, "D", ""}, {Member::Kind::file, "A", "a"}, {Member::Kind::file, "A/B", "b"}},
         "",
         "cannot write A/B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir run;
        fs::create_directories(run / "target/OUT");
        if (c.members.empty())
            write_file(run / "BAD.K7A", c.bytes);
        else
            disk_test::write_archive(run / "BAD.K7A", c.members);
        auto r = unpack({run / "BAD.K7A", run / "target/OUT.K7A"}, run.str());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_TRUE(empty_dir(run / "target/OUT"));
        EXPECT_FALSE(fs::exists(run / "x"));
        // The finishing form checks the same way and keeps its part file.
        write_file(run / "target/ITEM.PRT", read_file(run / "BAD.K7A"));
        r = finish(run / "target/ITEM.PRT", run.str());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_TRUE(file_exists(run / "target/ITEM.PRT"));
        EXPECT_TRUE(empty_dir(run / "target/OUT"));
    }
}

TEST(Unpack, ALinkAlreadyInTheTargetIsNotFollowed)
{
    testing_support::TempDir t;
    fs::create_directories(t / "outside");
    fs::create_directories(t / "OUT");
    // The archive's BIN/PACKSACK.EXE would land in `outside` if the program went through this
    // link.
    fs::create_directory_symlink(t / "outside", t / "OUT/BIN");
    disk_test::write_archive(t / "TOOLS.K7A", tools_members());
    auto r = unpack({t / "TOOLS.K7A", t / "OUT.K7A"}, t.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("in the way"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_empty(t / "outside"));
    // Nothing moved before the conflict was seen.
    EXPECT_FALSE(file_exists(t / "OUT/README.TXT"));
}

TEST(Unpack, AMissingPieceIsReportedAndLeavesThePartFileAsItWas)
{
    testing_support::TempDir t;
    disk_test::write_archive(t / "WHOLE", tools_members());
    auto pieces = disk_test::split_bytes(read_file(t / "WHOLE"), 2);
    write_file(t / "PIECE2.K7A", pieces[1]);

    // The first piece was never copied: the join has nothing to join onto.
    auto r = unpack({t / "ITEM.PRT", "+", t / "PIECE2.K7A", t / "ITEM.PRT"}, t.str());
    // A failed join must not create the part file either, or a later finish would take the second
    // piece for a whole item.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("ITEM.PRT is missing"), std::string::npos) << r.output;
    EXPECT_FALSE(file_exists(t / "ITEM.PRT"));

    // The last piece was never joined: finishing finds the archive cut short.
    write_file(t / "ITEM.PRT", pieces[0]);
    // GONE.K7A is never written. The part file must survive this failure, since the finish below
    // works on it.
    r = unpack({t / "ITEM.PRT", "+", t / "GONE.K7A", t / "ITEM.PRT"}, t.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("GONE.K7A is missing"), std::string::npos) << r.output;
    EXPECT_EQ(read_file(t / "ITEM.PRT"), pieces[0]);
    r = finish(t / "ITEM.PRT", t.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("a piece of the item missing"), std::string::npos) << r.output;

    // Here the part file itself is absent, unlike the case above, where it exists but holds half
    // an archive.
    r = finish(t / "NONE.PRT", t.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("is missing"), std::string::npos) << r.output;
}

// A disk that fills up: the programs run with a file size limit, so their
// writes fail as on a full disk.
TEST(Unpack, AWriteThatFailsIsReportedAndKeepsTheEarlierState)
{
    if (kSanitized)
        GTEST_SKIP() << "a file-size limit also cuts the sanitizer's own output";
    testing_support::TempDir t;
    // Each file fits under the 4096-byte limit set below, but joined they need 6000 bytes, so the
    // write fails partway.
    write_file(t / "ITEM.PRT", std::string(3000, 'a'));
    write_file(t / "PIECE.K7A", std::string(3000, 'b'));
    // Written by the test process, which has no limit. A run of one letter compresses to little,
    // so it is the unpacked 100000 bytes that break the limit.
    disk_test::write_archive(t / "BIG.K7A", {{Member::Kind::file, "BIG.DAT", std::string(100000, 'x')}});
    fs::create_directories(t / "OUT");

    // Forks by itself so that the limit binds the child and not the test process. Returns the exit
    // code and what the program printed.
    auto limited = [&](std::vector<std::string> args) {
        std::string log = t / "log.txt";
        pid_t pid = ::fork();
        if (pid == 0) {
            // Past this size the system sends SIGXFSZ, which would kill the program. Ignored, a
            // setting that survives exec, it lets the write fail with an error the program can
            // report.
            rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
            // Standard output and error share one log, emptied for each call. The limit covers the
            // log too, so messages must stay short.
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            // execv wants writable char pointers, hence `args` taken by value; the strings live
            // until exec replaces the process.
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            // The list must end in a null pointer. Should exec fail, _exit leaves at once, so the
            // child does not run the test's destructors and delete its temporary directory; 127
            // then differs from the expected 1.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Death by a signal gives -1, so a crash is not taken for the orderly failure with code 1.
        // The log is read after the wait, when it is complete.
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(log));
    };

    auto [code, output] = limited({K7UNPACK_PATH, t / "ITEM.PRT", "+", t / "PIECE.K7A", t / "ITEM.PRT"});
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("cannot write"), std::string::npos) << output;
    EXPECT_EQ(read_file(t / "ITEM.PRT"), std::string(3000, 'a'));
    // The name a temporary file for the joined result would have; none may stay behind.
    EXPECT_FALSE(file_exists(t / "ITEM.PRT.k7-new"));

    // The old file of a member stays as it was, and nothing else is left.
    write_file(t / "OUT/BIG.DAT", "old");
    std::tie(code, output) = limited({K7UNPACK_PATH, t / "BIG.K7A", t / "OUT.K7A"});
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("cannot write BIG.DAT"), std::string::npos) << output;
    EXPECT_EQ(read_file(t / "OUT/BIG.DAT"), "old");
    // One entry, BIG.DAT itself, so no half-written file lies beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(t / "OUT"), fs::directory_iterator()), 1);
}

// A real full disk: the target lies on a small file system. The disk
// writer reports the failed writes only as warnings; they fail the run all
// the same, old files keep their content and nothing half written stays.
TEST(Unpack, AFullDiskFailsTheRunAndLeavesTheTargetAsItWas)
{
    std::string why;
    if (!testing_support::small_disk_available(why))
        GTEST_SKIP() << why;
    testing_support::TempDir t;
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i * 7 % 26);
    disk_test::write_archive(t / "BIG.K7A", {{Member::Kind::file, "SMALL.TXT", "new small"},
                                             {Member::Kind::file, "BIG.DAT", big},
                                             {Member::Kind::file, "LAST.TXT", "new last"}});
    fs::create_directories(t / "c/OUT");
    write_file(t / "c/OUT/SMALL.TXT", "old small");
    write_file(t / "c/OUT/BIG.DAT", "old big");
    fs::copy_file(t / "BIG.K7A", t / "c/ITEM.PRT");
    auto disk = [&] { return testing_support::tree_digest(t / "c"); };
    const std::string before = disk();

    auto r = testing_support::run_on_small_disk(t / "c", "160k", {K7UNPACK_PATH, t / "BIG.K7A", t / "c/OUT.K7A"},
                                                t.str());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
    EXPECT_EQ(disk(), before);

    r = testing_support::run_on_small_disk(t / "c", "160k", {K7FINISH_PATH, t / "c/ITEM.PRT"}, t.str());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(disk(), before);
}

// A move into place that fails part of the way: the target's folder SUB
// is another file system, so the member that goes there cannot be renamed
// into it. The file already replaced gets its old content back.
TEST(Unpack, AMoveThatFailsHalfWayIsTakenBack)
{
    std::string why;
    if (!testing_support::small_disk_available(why))
        GTEST_SKIP() << why;
    testing_support::TempDir t;
    disk_test::write_archive(t / "NEW.K7A", {{Member::Kind::file, "A.TXT", "new a"},
                                             {Member::Kind::file, "B.TXT", "new b"},
                                             {Member::Kind::file, "SUB/C.TXT", "new c"}});
    fs::create_directories(t / "c/OUT/SUB");
    write_file(t / "c/OUT/A.TXT", "old a");
    write_file(t / "c/OUT/SUB/C.TXT", "old c");

    auto r = testing_support::run_on_small_disk(t / "c/OUT/SUB", "64k", {K7UNPACK_PATH, t / "NEW.K7A", t / "c/OUT.K7A"},
                                                t.str());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write " + (t / "c/OUT/SUB/C.TXT")), std::string::npos) << r.output;
    EXPECT_EQ(read_file(t / "c/OUT/A.TXT"), "old a");
    EXPECT_EQ(read_file(t / "c/OUT/SUB/C.TXT"), "old c");
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(t / "c/OUT"))
        names.push_back(fs::relative(e.path(), t / "c/OUT").string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "SUB", "SUB/C.TXT"}));
}

TEST(Unpack, ArgumentListsOfNoKnownFormGiveTheUsage)
{
    testing_support::TempDir t;
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"A.K7A"}, {"A.K7A", "B", "C"}, {"A.PRT", "+", "B.K7A"}, {"A.PRT", "B.K7A", "+", "C.PRT"},
             {"A.PRT", "+", "B.K7A", "+"}}) {
        auto r = unpack(args, t.str());
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("Usage: K7UNPACK"), std::string::npos) << r.output;
    }
    auto r = testing_support::run({K7FINISH_PATH}, t.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Usage: K7FINISH"), std::string::npos) << r.output;

    // A target that climbs out of its folder is refused before anything is
    // read or written.
    disk_test::write_archive(t / "TOOLS.K7A", tools_members());
    fs::create_directories(t / "c/OUT");
    fs::copy_file(t / "TOOLS.K7A", t / "c/OUT/ITEM.PRT");
    const std::string climbing = t / "c/OUT/../../OUT.K7A";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {t / "TOOLS.K7A", climbing},
             {t / "TOOLS.K7A", t / "c/../ITEM.PRT"},
             {t / "c/OUT/ITEM.PRT", "+", t / "TOOLS.K7A", t / "c/OUT/../../ITEM.PRT"}}) {
        r = unpack(args, t.str());
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("climbs out of its folder"), std::string::npos) << r.output;
    }
    r = finish(t / "c/OUT/../OUT/ITEM.PRT", t.str());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("climbs out of its folder"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(t / "OUT"));
    EXPECT_FALSE(fs::exists(t / "ITEM.PRT"));
    EXPECT_TRUE(file_exists(t / "c/OUT/ITEM.PRT"));
}
