// The message compiler as a program: its commands, its output files and
// its errors.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

using testing_support::read_file;
using testing_support::run;
using testing_support::TempDir;
using testing_support::write_file;

// The sources give 604 before 10 and spread the modules over two files, while the listing is one
// file, so equal bytes after the rebuild show that neither the split nor the order of the sources
// reaches the message file. The two bytes above 127 must come back as escapes, because the source
// reader refuses them raw.
TEST(Msgcomp, BuildListAndRebuildGiveTheSameFile)
{
    TempDir dir;
    write_file(dir / "a.msg", "module 1\n604 \"Please choose\"\n10 \"\\x87\\x80\"\n");
    write_file(dir / "b.msg", "module 2\n70 \"%DIR\"\n");
    auto built = run({MSGCOMP, "build", "OUT.ENC", "a.msg", "b.msg"}, dir.str());
    ASSERT_EQ(built.status, 0) << built.output;
    auto listed = run({MSGCOMP, "list", "OUT.ENC", "again.msg"}, dir.str());
    ASSERT_EQ(listed.status, 0) << listed.output;
    // Equal bytes alone would not show that a person can read the listing, so the plain text is
    // looked for as well.
    EXPECT_NE(read_file(dir / "again.msg").find("604 \"Please choose\""), std::string::npos);
    auto rebuilt = run({MSGCOMP, "build", "AGAIN.ENC", "again.msg"}, dir.str());
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.output;
    EXPECT_EQ(read_file(dir / "AGAIN.ENC"), read_file(dir / "OUT.ENC"));

    // Without an output name the listing goes to standard output. It must equal the listed file
    // byte for byte, so no status line may be mixed in.
    auto to_stdout = run({MSGCOMP, "list", "OUT.ENC"}, dir.str());
    EXPECT_EQ(to_stdout.output, read_file(dir / "again.msg"));
}

// Follows one header through three runs: made new, left alone, written again. A build that goes by
// file times would otherwise recompile everything that includes the header after each change of
// wording.
TEST(Msgcomp, WritesTheNamesHeaderOnlyWhenItChanges)
{
    TempDir dir;
    write_file(dir / "a.msg", "module 1\n604 choose \"Please choose\"\n");
    write_file(dir / "b.msg", "module 2\n70 placeholder \"%DIR\"\n");
    auto made = run({MSGCOMP, "names", "names.h", "a.msg", "b.msg"}, dir.str());
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string header = read_file(dir / "names.h");
    // The header's opening comment names the sources in the order of the command line, joined by a
    // comma and a blank.
    EXPECT_NE(header.find("// a.msg, b.msg;"), std::string::npos) << header;
    EXPECT_NE(header.find("kChoose {1, 604};"), std::string::npos) << header;
    EXPECT_NE(header.find("kPlaceholder {2, 70};"), std::string::npos) << header;

    // A change of text alone leaves the header untouched; a change of name
    // writes it again.
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    // Setting the time a day back makes a rewrite visible even where the clock or the file system
    // is too coarse to tell two quick runs apart.
    std::filesystem::last_write_time(dir / "names.h", long_ago);
    write_file(dir / "a.msg", "module 1\n604 choose \"Choose, please\"\n");
    ASSERT_EQ(run({MSGCOMP, "names", "names.h", "a.msg", "b.msg"}, dir.str()).status, 0);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "names.h"), long_ago);
    write_file(dir / "a.msg", "module 1\n604 choose_one \"Choose, please\"\n");
    ASSERT_EQ(run({MSGCOMP, "names", "names.h", "a.msg", "b.msg"}, dir.str()).status, 0);
    EXPECT_NE(read_file(dir / "names.h").find("kChooseOne {1, 604};"), std::string::npos);

    // Only "names" insists on names; "build" takes unnamed messages, as the other tests here show.
    // The named a.msg comes first, so the error must point into the second source, and no header
    // may be left behind.
    write_file(dir / "c.msg", "module 2\n71 \"X\"\n");
    auto unnamed = run({MSGCOMP, "names", "other.h", "a.msg", "c.msg"}, dir.str());
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_EQ(unnamed.output, "msgcomp: c.msg:2: message (2,71) has no name\n");
    EXPECT_FALSE(testing_support::file_exists(dir / "other.h"));
}

TEST(Msgcomp, WritesACache)
{
    TempDir dir;
    write_file(dir / "a.msg", "module 1\n1 \"x\"\n");
    ASSERT_EQ(run({MSGCOMP, "build", "M.ENC", "a.msg"}, dir.str()).status, 0);
    // The last argument is the highest pool entry, not a count: 100 means entries 0 to 100, which
    // is 101 words or 202 bytes. Each table has the index offset, one pair of index words and two
    // closing zeros, so 5 words or 10 bytes; module 2 has no messages but still gets its pair.
    auto made = run({MSGCOMP, "cache", "msgcache.dat", "M.ENC", "100"}, dir.str());
    ASSERT_EQ(made.status, 0) << made.output;
    // Two tables of 5 entries and a pool of 101: 3 lengths and 222 bytes.
    EXPECT_EQ(read_file(dir / "msgcache.dat").size(), 6u + 10 + 10 + 202);
}

TEST(Msgcomp, ReportsErrorsWithTheLineAndWritesNothing)
{
    TempDir dir;
    write_file(dir / "a.msg", "module 1\n1 \"x\"\n");
    write_file(dir / "b.msg", "module 1\n\n1 \"y\"\n");
    auto dup = run({MSGCOMP, "build", "M.ENC", "a.msg", "b.msg"}, dir.str());
    EXPECT_EQ(dup.status, 1);
    EXPECT_EQ(dup.output, "msgcomp: b.msg:3: message (1,1) is given again; first at a.msg:2\n");
    EXPECT_FALSE(testing_support::file_exists(dir / "M.ENC"));

    auto missing = run({MSGCOMP, "build", "M.ENC", "none.msg"}, dir.str());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "msgcomp: none.msg: cannot be opened\n");

    auto bad_bound = run({MSGCOMP, "cache", "c.dat", "a.msg", "0"}, dir.str());
    EXPECT_EQ(bad_bound.status, 1);

    // Status 2 marks a command line that was not understood, while 1 marks a command that was
    // understood and failed.
    auto usage = run({MSGCOMP, "compile"}, dir.str());
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.output.find("usage: msgcomp build"), std::string::npos);
}

} // namespace
