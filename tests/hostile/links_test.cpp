// Symbolic links at the names of the files that the tools write, pointing
// out of the run's directory (or nowhere): a file that is replaced takes
// the link's place as a regular file, a file that is appended to is
// refused with a message and status 1, and nothing a link points at is
// ever written. Each run compares the whole temporary tree before and
// after, the decoys outside the box included.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;
using tool_fixture::dos_lines;

const std::string kNotFollowed = " (a symbolic link, which is not followed)";
const std::string kReply = "FROM:T\r\nFILE/BOD:body.txt\r\n<END OF MESSAGE>\r\n";
// Changes a case expects: a name with its new snapshot entry, or kGone.
const std::string kGone = "(gone)";

std::string file(const std::string& content) { return "file " + content; }

// The box as a snapshot, with the contents that hold the date and time of
// the run (logs and memos) put as a word.
hostile::Tree box_tree(const fs::path& box)
{
    hostile::Tree tree = hostile::snapshot(box);
    for (auto& [name, entry] : tree) {
        if (name.ends_with(".log") && entry.starts_with("file "))
            entry = file("(log)");
        else if (entry.find("I N T E R O F F I C E") != std::string::npos)
            entry = file("(memo)");
    }
    return tree;
}

struct LinkCase {
    const char* name;
    std::string tool;
    std::vector<std::pair<std::string, std::string>> links;   // name in the box, target
    std::vector<std::string> args;
    std::string output;
    int status;
    std::vector<std::pair<std::string, std::string>> changes;  // the box afterwards
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.tool << ": " << c.name; }

std::vector<LinkCase> cases()
{
    const std::string env = file("TO: X\r\n"), info = file("INFO\r\n"), log = file("(log)");
    return {
        {"carried files and uxed.txt at links, one dangling", "opensack",
         {{"abc.bin", "../decoy.txt"}, {"abcd.bin", "../nowhere"}, {"uxed.txt", "../uxed.txt"}},
         {"in.bag", "env.txt"}, "", 0,
         {{"abc.bin", file("abc")}, {"abcd.bin", file("abcd")}, {"uxed.txt", info}, {"env.txt", env},
          {"opensack.log", log}}},
        {"keep-encoded fragments at links", "opensack", {{"abc.bin", "../decoy.txt"}},
         {"in.bag", "env.txt", "1"}, "", 0,
         {{"abc.bin", file(dos_lines({"<FILE/BIN:abc.bin>", "<RECORD=TYPE2>", "HF9S|"}))},
          {"abcd.bin", file(dos_lines({"<FILE/FIX:abcd.bin>", "<RECORD=TYPE3>", "HF9SI000}"}))},
          {"uxed.txt", info}, {"env.txt", env}, {"opensack.log", log}}},
        {"the envelope file at a link", "opensack", {{"env.txt", "../env.txt"}}, {"in.bag", "env.txt"},
         "Failed to open envelope file: env.txt" + kNotFollowed + "\n", 1, {{"uxed.txt", info}}},
        {"the log at a link", "opensack", {{"opensack.log", "../opensack.log"}}, {"in.bag", "env.txt"},
         "Failed to open log file: opensack.log" + kNotFollowed + "\n", 1,
         {{"abc.bin", file("abc")}, {"abcd.bin", file("abcd")}, {"uxed.txt", info}, {"env.txt", env}}},
        {"the mailbag at a link", "packsack", {{"mail.bag", "../decoy.txt"}}, {"info", "list.txt", "mail.bag"},
         "\n BAD OPEN OF OUTPUT FILE mail.bag" + kNotFollowed + "\n", 1, {}},
        {"the log at a link", "packsack", {{"packsack.log", "../packsack.log"}},
         {"info", "list.txt", "mail.bag"}, "\nBAD OPEN OF LOG FILE packsack.log" + kNotFollowed + "\n", 1,
         {}},
        // The lock on a file that is appended to is taken before the file
        // is opened: it must not make the file a dangling link points at.
        {"the mailbag at a dangling link", "packsack", {{"mail.bag", "../nowhere"}},
         {"info", "list.txt", "mail.bag"}, "\n BAD OPEN OF OUTPUT FILE mail.bag" + kNotFollowed + "\n", 1, {}},
        {"the log at a dangling link", "packsack", {{"packsack.log", "../nowhere"}},
         {"info", "list.txt", "mail.bag"}, "\nBAD OPEN OF LOG FILE packsack.log" + kNotFollowed + "\n", 1,
         {}},
        // The body is read through its link and the memo takes the link's
        // place; the work file's dangling link is replaced, then deleted.
        {"the work file and the body at links", "replymemo",
         {{"zuvtmp.tmp", "../nowhere"}, {"body.txt", "../in/decoy.txt"}}, {"in.txt", "out.txt"}, "", 0,
         {{"body.txt", file("(memo)")}, {"zuvtmp.tmp", kGone}, {"out.txt", file(kReply)}}},
        {"the reply at a link", "replymemo", {{"out.txt", "../decoy.txt"}}, {"in.txt", "out.txt"},
         "\n out.txt IS NOT A VALID OUTPUT FILE \n out.txt: a symbolic link, which is not followed\n", 1, {}},
    };
}

class Links : public hostile::HostileTree {
protected:
    Links()
    {
        write_file(box("list.txt"), dos_lines({"SUBJECT: S", "FILE/BIN:x.bin"}));
        write_file(box("x.bin"), "abc");
        write_file(box("in.bag"),
                   dos_lines({"<START OF BAG>", "INFO", "<START OF ENVELOPES>", "TO: X", "<START OF FILES>",
                              "<FILE/BIN:abc.bin>", "<RECORD=TYPE2>", "HF9S|", "<FILE/FIX:abcd.bin>",
                              "<RECORD=TYPE3>", "HF9SI000}", "<END OF BAG>"}));
        write_file(box("in.txt"), "TO: T\r\nFILE/BOD:body.txt\r\n<END OF MESSAGE>\r\n");
        write_file(box("body.txt"), "body\r\n");
    }
};

class LinkCases : public Links, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkCases, ReplaceTheLinkOrRefuseIt)
{
    const LinkCase& c = GetParam();
    for (const auto& [name, target] : c.links) {
        fs::remove(box(name));
        fs::create_symlink(target, box(name));
    }
    hostile::Tree expected = box_tree(box());
    for (const auto& [name, entry] : c.changes) {
        if (entry == kGone)
            expected.erase(name);
        else
            expected[name] = entry;
    }
    std::vector<std::string> argv = {hostile::program(c.tool)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const testing_support::RunResult r = run_checked(argv);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(box_tree(box()), expected);
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
    if (c.tool == "replymemo" && c.status == 0) {
        EXPECT_TRUE(read_file(box("body.txt")).ends_with("decoy in/decoy.txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, LinkCases, ::testing::ValuesIn(cases()));

// A replaced file keeps its permission bits but for set-user-ID and
// set-group-ID, which the new content, from another machine, must not get.
TEST_F(Links, ReplacedFilesDropSetIdBits)
{
    write_file(box("abc.bin"), "old");
    fs::permissions(box("abc.bin"), static_cast<fs::perms>(04750));
    fs::permissions(box("body.txt"), static_cast<fs::perms>(06740));
    EXPECT_EQ(run_checked({tool_fixture::opensack(), "in.bag", "env.txt"}).status, 0);
    EXPECT_EQ(run_checked({hostile::replymemo(), "in.txt", "out.txt"}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(box("abc.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(read_file(box("abc.bin")), "abc");
    ASSERT_EQ(::stat(box("body.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0740u);
}

} // namespace
