// The tools run by root in a sticky folder that every user may write,
// where another user has put files, pipes and links at the names that the
// tools write or read. What another user put there is refused, with a
// message that says what stands there, status 1 and nothing written to it
// or through it; the user's own links are still followed for reading; and
// a file that replaces another user's never takes its permission bits.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "child_process.h"
#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;
using tool_fixture::dos_lines;

constexpr uid_t kNobody = 65534;
const std::string kOthersFile = " (a file of another user in a shared folder, which is not written)";
const std::string kOthersLink = " (a symbolic link of another user in a shared folder, which is not followed)";
const std::string kTheirs = "theirs\r\n";
const std::string kSecret = "root's secret\r\n";

const std::string kBag = dos_lines({"<START OF BAG>", "INFO", "<START OF ENVELOPES>", "TO: X", "<START OF FILES>",
                                    "<FILE/BIN:A.BIN>", "<RECORD=TYPE2>", "HF9S|", "<END OF BAG>"});

enum class Plant { file, link_to_secret, own_link_to_list };

struct Case {
    const char* name;
    std::string tool;
    std::string planted;   // the name in the shared folder
    Plant plant;
    std::vector<std::string> args;
    std::string output;
    int status;
    std::vector<std::string> absent;   // names that the run must not leave
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.tool << ": " << c.name; }

std::vector<Case> cases()
{
    const std::string pack = "packsack", open = "opensack", reply = "replymemo";
    return {
        {"another user's mailbag", pack, "OUT.BAG", Plant::file, {"i", "L.TXT", "OUT.BAG"},
         "\n BAD OPEN OF OUTPUT FILE OUT.BAG" + kOthersFile + "\n", 1, {"packsack.log"}},
        {"another user's log", pack, "packsack.log", Plant::file, {"i", "L.TXT", "OUT.BAG"},
         "\nBAD OPEN OF LOG FILE packsack.log" + kOthersFile + "\n", 1, {"OUT.BAG"}},
        {"another user's link at the mailbag", pack, "OUT.BAG", Plant::link_to_secret, {"i", "L.TXT", "OUT.BAG"},
         "\n BAD OPEN OF OUTPUT FILE OUT.BAG" + kOthersLink + "\n", 1, {"packsack.log"}},
        {"another user's link at the list", pack, "LINK.TXT", Plant::link_to_secret, {"i", "LINK.TXT", "OUT.BAG"},
         "\n LINK.TXT IS NOT A VALID INPUT FILE" + kOthersLink + " \n", 1, {"OUT.BAG", "packsack.log"}},
        // A carried file that cannot be opened is left out, by design.
        {"another user's link at a carried file", pack, "X.BIN", Plant::link_to_secret, {"i", "L.TXT", "OUT.BAG"},
         "Packsack error: can't open file 'X.BIN'...\n", 0, {}},
        {"the user's own link at the list", pack, "OWN.TXT", Plant::own_link_to_list, {"i", "OWN.TXT", "OUT.BAG"},
         "", 0, {}},
        {"another user's envelope file", open, "E.TXT", Plant::file, {"M.BAG", "E.TXT"},
         "Failed to open envelope file: E.TXT" + kOthersFile + "\n", 1, {"opensack.log", "A.BIN"}},
        {"another user's link at the envelope file", open, "E.TXT", Plant::link_to_secret, {"M.BAG", "E.TXT"},
         "Failed to open envelope file: E.TXT" + kOthersLink + "\n", 1, {"opensack.log", "A.BIN"}},
        {"another user's log", open, "opensack.log", Plant::file, {"M.BAG", "E.TXT"},
         "Failed to open log file: opensack.log" + kOthersFile + "\n", 1, {}},
        {"another user's carried file", open, "A.BIN", Plant::file, {"M.BAG", "E.TXT"},
         "Failed to open file: A.BIN\n", 1, {}},
        {"another user's info file", open, "uxed.txt", Plant::file, {"M.BAG", "E.TXT"}, "Failed to open uxed.txt...\n",
         1, {"E.TXT", "opensack.log"}},
        {"another user's link at the mailbag", open, "LINK.BAG", Plant::link_to_secret, {"LINK.BAG", "E.TXT"},
         "\n LINK.BAG IS NOT A VALID INPUT FILE" + kOthersLink + " \n", 1, {"E.TXT", "uxed.txt"}},
        {"another user's reply", reply, "R.TXT", Plant::file, {"E.TXT", "R.TXT"},
         "\n R.TXT IS NOT A VALID OUTPUT FILE \n R.TXT: " + kOthersFile.substr(2, kOthersFile.size() - 3) + "\n", 1,
         {}},
        {"another user's link at a body", reply, "BODY.TXT", Plant::link_to_secret, {"E.TXT", "R.TXT"},
         "Refused original body file: BODY.TXT" + kOthersLink + "\n", 1, {}},
        {"another user's body", reply, "BODY.TXT", Plant::file, {"E.TXT", "R.TXT"},
         "Refused original body file: BODY.TXT" + kOthersFile + "\n", 1, {}},
    };
}

class SharedFolder : public hostile::HostileTree {
protected:
    SharedFolder()
    {
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(box().c_str(), 01777);
        write_file(secret, kSecret);
        ::chmod(secret.c_str(), 0600);
        write_file(box("L.TXT"), dos_lines({"TO: A", "SUBJECT: s", "FILE/BIN:X.BIN"}));
        write_file(box("X.BIN"), "abc");
        write_file(box("M.BAG"), kBag);
        write_file(box("E.TXT"), dos_lines({"TO: ME", "SUBJECT: s", "FILE/BOD:BODY.TXT", "<END OF MESSAGE>"}));
        write_file(box("BODY.TXT"), "body\r\n");
    }

    // Puts `plant` at `name` in the shared folder, owned by nobody (the
    // user's own link stays root's).
    void put(const std::string& name, Plant plant)
    {
        const std::string at = box(name);
        fs::remove(at);
        if (plant == Plant::file) {
            write_file(at, kTheirs);
            ::chmod(at.c_str(), 0666);
            ASSERT_EQ(::chown(at.c_str(), kNobody, kNobody), 0);
        } else if (plant == Plant::link_to_secret) {
            fs::create_symlink(secret, at);
            ASSERT_EQ(::lchown(at.c_str(), kNobody, kNobody), 0);
        } else {
            fs::create_symlink("L.TXT", at);
        }
    }

    std::string secret = dir / "in/secret";
};

class SharedFolderCases : public SharedFolder, public ::testing::WithParamInterface<Case> {};

TEST_P(SharedFolderCases, WhatAnotherUserPutThereIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's files needs root";
    const Case& c = GetParam();
    for (const std::string& name : c.absent)
        fs::remove(box(name));
    put(c.planted, c.plant);
    std::vector<std::string> argv = {hostile::program(c.tool)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const testing_support::RunResult r = run_checked(argv, "", 0, std::chrono::seconds(20));
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(read_file(secret), kSecret);
    struct stat st {};
    ASSERT_EQ(::lstat(box(c.planted).c_str(), &st), 0);
    if (c.plant == Plant::file) {
        EXPECT_EQ(read_file(box(c.planted)), kTheirs);
        EXPECT_EQ(st.st_uid, kNobody);
    } else {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    for (const std::string& name : c.absent)
        EXPECT_FALSE(file_exists(box(name))) << name;
    // The reason on standard error names the file and what stood there.
    if (c.status != 0) {
        EXPECT_TRUE(r.errors.starts_with(c.tool + ": ")) << r.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Plants, SharedFolderCases, ::testing::ValuesIn(cases()));

// Outside a shared folder another user's file is replaced; the new file is
// the user's, with the usual bits, never the old file's world-writable ones.
TEST_F(SharedFolder, AReplacedFileTakesNoBitsFromAnotherUsersFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ::chmod(box().c_str(), 0755);
    for (const char* name : {"A.BIN", "BODY.TXT"}) {
        ::chmod(box(name).c_str(), 0666);
        write_file(box(name), "old\r\n");
        ::chmod(box(name).c_str(), 0666);
        ASSERT_EQ(::chown(box(name).c_str(), kNobody, kNobody), 0);
    }
    const mode_t mask = ::umask(022);
    EXPECT_EQ(run_checked({tool_fixture::opensack(), "M.BAG", "E.TXT"}).status, 0);
    EXPECT_EQ(run_checked({hostile::replymemo(), "E.TXT", "R.TXT"}).status, 0);
    ::umask(mask);
    for (const char* name : {"A.BIN", "BODY.TXT"}) {
        struct stat st {};
        ASSERT_EQ(::stat(box(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << name;
        EXPECT_EQ(st.st_uid, 0u) << name;
    }
    EXPECT_EQ(read_file(box("A.BIN")), "abc");
}

} // namespace
