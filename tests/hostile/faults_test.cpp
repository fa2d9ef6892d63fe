// The tools on files that fail under them: a full disk for each file they
// write (a file size limit that a file already nearly reaches, or one for
// a disk that fills up part way), directories where nothing can be written (a
// path under a regular file, or a read-only file system such as /proc, so
// that the test holds for root too), inputs that are directories, pipes,
// endless devices or unreadable, and files that shrink while being read.
// Each run ends with a clear message and, where data were lost, a status
// of 1; no half-written file is left in place of a good one.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bag/runtime/temp_files.h"
#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;
using tool_fixture::dos_lines;

const std::string kBag = dos_lines({"<START OF BAG>", "INFO", "<START OF ENVELOPES>", "TO: X",
                                    "<START OF FILES>", "<FILE/BIN:abc.bin>", "<RECORD=TYPE2>",
                                    "HF9S|", "<FILE/FIX:abcd.bin>", "<RECORD=TYPE3>", "HF9SI000}",
                                    "<END OF BAG>"});
const std::string kReply = "FROM:T\r\nFILE/BOD:body.txt\r\n<END OF MESSAGE>\r\n";
const std::string kOld = "OLD\r\n";
// A file size limit, and a file that holds all but three bytes of it.
constexpr long kFullAt = 4000;
const std::string kNearlyFull(kFullAt - 3, 'o');

// What a case expects of a file in the box afterwards.
const std::string kLink = "(still a link)";
const std::string kAbsent = "(absent)";
const std::string kPresent = "(present)";

struct Fault {
    const char* name;
    std::function<void(const std::string& box)> setup;
    std::vector<std::string> args;   // after the program; "@/" stands for the box
    std::string output;
    int status;
    std::vector<std::pair<std::string, std::string>> after;   // files in the box
    long file_limit = 0;
    std::string cwd = {};             // empty for the box
};

const auto kNoSetup = [](const std::string&) {};

auto link_at(std::string name, std::string target)
{
    return [name, target](const std::string& box) {
        fs::remove(box + name);
        fs::create_symlink(target, box + name);
    };
}

auto full_at(std::string name, std::vector<std::pair<std::string, std::string>> files = {})
{
    return [name, files](const std::string& box) {
        for (const auto& [file, content] : files)
            write_file(box + file, content);
        link_at(name, "/dev/full")(box);
    };
}

auto write(std::vector<std::pair<std::string, std::string>> files)
{
    return [files](const std::string& box) {
        for (const auto& [file, content] : files)
            write_file(box + file, content);
    };
}

auto pipe_at(std::string name)
{
    return [name](const std::string& box) {
        fs::remove(box + name);
        ASSERT_EQ(::mkfifo((box + name).c_str(), 0600), 0);
    };
}

const std::string P = "packsack", O = "opensack", R = "replymemo";

struct ToolFault {
    std::string tool;
    Fault fault;
};

void PrintTo(const ToolFault& c, std::ostream* os) { *os << c.tool << ": " << c.fault.name; }

std::vector<ToolFault> faults()
{
    const std::string big = " (File too large)";
    return {
        // A full disk for each file that runs append to: the file already
        // holds all but a few of the bytes that it may grow to.
        {P, {"the mailbag on a full disk", write({{"mail.bag", kNearlyFull}, {"packsack.log", kOld}}),
             {"info", "list.txt", "mail.bag"}, "\n BAD WRITE OF OUTPUT FILE mail.bag" + big + "\n", 1,
             {{"mail.bag", kNearlyFull}, {"packsack.log", kOld}}, kFullAt}},
        {P, {"the log on a full disk", write({{"packsack.log", kNearlyFull}, {"mail.bag", kOld}}),
             {"info", "list.txt", "mail.bag"}, "\nBAD WRITE OF LOG FILE packsack.log" + big + "\n", 1,
             {{"mail.bag", kOld}, {"packsack.log", kNearlyFull}}, kFullAt}},
        {O, {"the envelope file on a full disk", write({{"env.txt", kNearlyFull}}), {"in.bag", "env.txt"},
             "Failed to write file: env.txt" + big + "\n", 1,
             {{"env.txt", kNearlyFull}, {"abc.bin", "abc"}, {"abcd.bin", "abcd"}}, kFullAt}},
        {O, {"the log on a full disk", write({{"opensack.log", kNearlyFull}}), {"in.bag", "env.txt"},
             "Failed to write file: opensack.log" + big + "\n", 1,
             {{"opensack.log", kNearlyFull}, {"abc.bin", "abc"}}, kFullAt}},
        {R, {"the output on a full disk", write({{"out.txt", kNearlyFull}}), {"in.txt", "out.txt"},
             "\n out.txt COULD NOT BE WRITTEN" + big + " \n", 1, {{"out.txt", kNearlyFull}}, kFullAt}},
        // A body on the device is no body: it is neither read nor replaced.
        {R, {"the body on a full disk", full_at("body.txt"), {"in.txt", "out.txt"},
             "Couldn't open original body file.\n", 0, {{"out.txt", kReply}, {"body.txt", kLink}}}},

        // A disk that fills up part way: every file keeps what it held.
        {O, {"every file on a disk that fills up",
             write({{"uxed.txt", kOld}, {"env.txt", kOld}, {"opensack.log", kOld}, {"abc.bin", kOld},
                    {"in.bag", dos_lines({"<START OF BAG>", "INFO", "<START OF ENVELOPES>", "TO: X",
                                          "<START OF FILES>", "<FILE/BIN:abc.bin>", "<RECORD=TYPE2>",
                                          "{00||", "<END OF BAG>"})}}),
             {"in.bag", "env.txt"},
             "Failed to write file: uxed.txt" + big + "\nFailed to write file: env.txt" + big +
                 "\nFailed to write file: abc.bin" + big + "\nFailed to write file: opensack.log" + big + "\n",
             1, {{"uxed.txt", kOld}, {"env.txt", kOld}, {"opensack.log", kOld}, {"abc.bin", kOld}}, 5}},
        {R, {"every file on a disk that fills up", write({{"out.txt", "EARLIER\r\n"}}), {"in.txt", "out.txt"},
             "Couldn't write temp body file (File too large).\n\n out.txt COULD NOT BE WRITTEN" + big + " \n", 1,
             {{"out.txt", "EARLIER\r\n"}, {"body.txt", "body\r\n"}, {"zuvtmp.tmp", kAbsent}}, 20}},

        // Directories where nothing can be written.
        {P, {"the mailbag's directory is a file", kNoSetup, {"info", "list.txt", "x.bin/mail.bag"},
             "\n BAD OPEN OF OUTPUT FILE x.bin/mail.bag\n", 1, {}}},
        // The mailbag that the run made goes again.
        {P, {"the log's directory is read-only", kNoSetup, {"info", "/proc/self/comm", "mail.bag"},
             "\nBAD OPEN OF LOG FILE /proc/self/packsack.log\n", 1, {{"mail.bag", kAbsent}}}},
        // A list that is no file of a folder has its log in the current one.
        {P, {"the list is standard input", kNoSetup, {"info", "/dev/stdin", "mail.bag"}, "", 0,
             {{"packsack.log", kPresent}}}},
        {O, {"the envelope file's directory is a file", kNoSetup, {"in.bag", "x.bin/env.txt"},
             "Failed to open envelope file: x.bin/env.txt\n", 1, {{"abc.bin", kAbsent}}}},
        // Standard output is reached through a link, which an envelope file
        // never is: nothing goes there, and no carried file is made in the
        // read-only directory.
        {O, {"the envelope file is a link in a read-only directory", kNoSetup, {"in.bag", "/proc/self/fd/1"},
             "Failed to open envelope file: /proc/self/fd/1 (a symbolic link, which is not followed)\n",
             1, {}}},
        {O, {"uxed.txt in a read-only directory", kNoSetup, {"@/in.bag", "@/env.txt"},
             "Failed to open uxed.txt...\n", 1, {{"env.txt", kAbsent}}, 0, "/proc"}},
        {R, {"the work file in a read-only directory", kNoSetup, {"@/in.txt", "@/out.txt"},
             "Couldn't open temp body file.\n", 1, {{"out.txt", kReply}, {"body.txt", "body\r\n"}}, 0, "/proc"}},
        {R, {"the output's directory is a file", kNoSetup, {"in.txt", "x.bin/out.txt"},
             "\n x.bin/out.txt IS NOT A VALID OUTPUT FILE \n", 1, {{"body.txt", "body\r\n"}}}},

        // Inputs that are directories.
        {P, {"the list is a directory", kNoSetup, {"info", "sub", "mail.bag"},
             "\n sub IS NOT A VALID INPUT FILE \n", 1, {{"mail.bag", kAbsent}}}},
        {P, {"a carried file is a directory", write({{"list.txt", "FILE/BIN:sub\r\n"}}),
             {"info", "list.txt", "mail.bag"}, "Packsack error: can't open file 'sub'...\n", 0, {}}},
        {O, {"the mailbag is a directory", kNoSetup, {"sub", "env.txt"}, "\n sub IS NOT A VALID INPUT FILE \n",
             1, {{"uxed.txt", kAbsent}}}},
        {R, {"the body is a directory", write({{"in.txt", "TO: T\r\nFILE/BOD:sub\r\n"}}), {"in.txt", "out.txt"},
             "Couldn't open original body file.\n", 0, {}}},

        // Pipes, endless devices and files that cannot be read.
        {P, {"carried files that are a pipe, a device, or of no length",
             [](const std::string& box) {
                 pipe_at("fifo")(box);
                 link_at("zero", "/dev/zero")(box);
                 link_at("mem", "/proc/self/mem")(box);
                 write_file(box + "list.txt", "FILE/BIN:fifo\r\nFILE/BIN:zero\r\nFILE/BIN:mem\r\n");
             },
             {"info", "list.txt", "mail.bag"},
             "Packsack error: can't open file 'fifo'...\nPacksack error: can't open file 'zero'...\n"
             "Packsack error: can't open file 'mem'...\n",
             0, {}}},
        {P, {"the list cannot be read", [](const std::string& box) {
                 link_at("mem", "/proc/self/mem")(box);
                 write({{"mail.bag", kOld}, {"packsack.log", kOld}})(box);
             },
             {"info", "mem", "mail.bag"}, "\n mem COULD NOT BE READ (Input/output error) \n", 1,
             {{"mail.bag", kOld}, {"packsack.log", kOld}}}},
        {O, {"a pipe at a carried file's name", pipe_at("abc.bin"), {"in.bag", "env.txt"},
             "Failed to open file: abc.bin\n", 1, {{"abcd.bin", "abcd"}}}},
        {O, {"the mailbag cannot be read", link_at("mem", "/proc/self/mem"), {"mem", "env.txt"},
             "\n mem COULD NOT BE READ (Input/output error) \n", 1, {}}},
        {R, {"the body is a pipe", pipe_at("body.txt"), {"in.txt", "out.txt"},
             "Couldn't open original body file.\n", 0, {{"out.txt", kReply}}}},
        {R, {"the body is an endless device", link_at("body.txt", "/dev/zero"), {"in.txt", "out.txt"},
             "Couldn't open original body file.\n", 0, {{"out.txt", kReply}, {"body.txt", kLink}}}},
    };
}

class Faults : public hostile::StockedTree, public ::testing::WithParamInterface<ToolFault> {
protected:
    Faults() : StockedTree(kBag) {}
};

TEST_P(Faults, EndWithAClearMessageAndLeaveGoodFilesAlone)
{
    const Fault& c = GetParam().fault;
    if (!fs::exists("/proc/self/fd/0"))
        GTEST_SKIP() << "no /proc file system here";
    c.setup(box());
    std::vector<std::string> argv = {hostile::program(GetParam().tool)};
    for (const std::string& arg : c.args)
        argv.push_back(hostile::in_dir(arg, box()));
    const testing_support::RunResult r = run_checked(argv, c.cwd, c.file_limit);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.status, c.status);
    for (const auto& [name, content] : c.after) {
        if (content == kLink)
            EXPECT_TRUE(fs::is_symlink(box(name))) << name;
        else if (content == kAbsent)
            EXPECT_FALSE(file_exists(box(name))) << name;
        else if (content == kPresent)
            EXPECT_TRUE(file_exists(box(name))) << name;
        else
            EXPECT_EQ(file_exists(box(name)) ? read_file(box(name)) : kAbsent, content) << name;
    }
    EXPECT_FALSE(file_exists("/dev/packsack.log"));
    // No new file that a failed write began is left behind.
    for (const auto& e : fs::directory_iterator(box())) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.starts_with(bag::kTempPrefix)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Faults, ::testing::ValuesIn(faults()));

} // namespace

namespace {

// Permission bits stop every user but root, so these runs say what they
// show only for others: a body whose directory cannot take the memo, and
// entries whose directory cannot lose them.
class FaultsByPermission : public hostile::HostileTree {};

TEST_F(FaultsByPermission, DirectoriesThatCannotBeWritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, whom permission bits do not stop, and no read-only "
                        "file system can hold this test's own input files";
    write_file(box("in.txt"), "TO: T\r\nFILE/BOD:body.txt\r\n<END OF MESSAGE>\r\n");
    write_file(box("body.txt"), "body\r\n");
    write_file(box("mail.bag"), "FILE/BIN:body.txt\r\n");
    fs::create_directory(box("w"));
    fs::permissions(box(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    testing_support::RunResult r = run_checked({hostile::replymemo(), box("in.txt"), "out.txt"}, box("w"));
    EXPECT_EQ(r.output, "Couldn't replace original body file.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(box("body.txt")), "body\r\n");
    EXPECT_EQ(read_file(box("w/out.txt")), kReply);

    r = run_checked({hostile::bagsweep(), box("mail.bag")});
    EXPECT_EQ(r.output, "Was not able to delete " + box("body.txt") + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(file_exists(box("body.txt")));
    fs::permissions(box(), fs::perms::owner_write, fs::perm_options::add);
}

} // namespace
