// What a failed run tells and leaves. Each failure keeps its message on
// standard output and adds one line on standard error, "<tool>: <name>:
// <reason>", with the system's reason; a pipe at the name of a file that
// is written is refused at once rather than waited on; a run that fails
// before it wrote anything leaves no new file; and a run killed in the
// middle of a carried file leaves nothing under the file's name.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bag/runtime/temp_files.h"
#include "child_process.h"
#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;
using tool_fixture::dos_lines;

const std::string kBag = dos_lines({"<START OF BAG>", "INFO", "<START OF ENVELOPES>", "TO: X", "<START OF FILES>",
                                    "<FILE/BIN:abc.bin>", "<RECORD=TYPE2>", "HF9S|", "<END OF BAG>"});
// The usage text, which names the program's path.
const std::string kUsage = "\nINVALID NUMBER OF PARAMETERS\n";
const std::string kPipe = " (a named pipe or socket, which is not written to)";

struct Reason {
    const char* name;
    std::string tool;
    std::function<void(const std::string& box)> setup;
    std::vector<std::string> args;
    std::string output;   // standard output
    std::string errors;   // standard error
    int status;
    std::vector<std::string> absent;   // names in the box that the run must not leave
};

void PrintTo(const Reason& c, std::ostream* os) { *os << c.tool << ": " << c.name; }

const auto kNone = [](const std::string&) {};

auto fifo_at(std::string name)
{
    return [name](const std::string& box) {
        fs::remove(box + name);
        ASSERT_EQ(::mkfifo((box + name).c_str(), 0600), 0);
    };
}

auto file_at(std::string name, std::string content)
{
    return [name, content](const std::string& box) { write_file(box + name, content); };
}

std::vector<Reason> reasons()
{
    const std::string P = "packsack", O = "opensack", R = "replymemo", B = "bagsweep";
    const std::string keys(269, 'z');   // 269 * 122 = 32818: past the 16-bit sum's top
    return {
        // Arguments, keys and inputs.
        {"wrong arguments", P, kNone, {"i"}, kUsage, "packsack: 1 argument given, 3 or 4 wanted\n", 1, {}},
        {"wrong arguments", R, kNone, {"i"}, kUsage, "replymemo: 1 argument given, 2 wanted\n", 1, {}},
        {"a key whose sum wraps", P, kNone, {"i", "list.txt", "mail.bag", keys},
         "\nINVALID KEY: ITS CHARACTER CODES ADD UP PAST 32767, WHERE THE SUM WRAPS BELOW ZERO\n",
         "packsack: key: its character codes add up past 32767, where the 16-bit sum wraps below zero\n", 1,
         {"mail.bag"}},
        {"a key whose sum wraps", O, kNone, {"in.bag", "env.txt", "0", keys},
         "\nINVALID KEY: ITS CHARACTER CODES ADD UP PAST 32767, WHERE THE SUM WRAPS BELOW ZERO\n",
         "opensack: key: its character codes add up past 32767, where the 16-bit sum wraps below zero\n", 1,
         {"env.txt"}},
        {"a missing list", P, kNone, {"i", "none.txt", "mail.bag"}, "\n none.txt IS NOT A VALID INPUT FILE \n",
         "packsack: none.txt: No such file or directory\n", 1, {"mail.bag"}},
        {"a missing mailbag", O, kNone, {"none.bag", "env.txt"}, "\n none.bag IS NOT A VALID INPUT FILE \n",
         "opensack: none.bag: No such file or directory\n", 1, {"env.txt"}},
        {"a missing input", R, kNone, {"none.txt", "out.txt"}, "\n none.txt IS NOT A VALID INPUT FILE \n",
         "replymemo: none.txt: No such file or directory\n", 1, {"out.txt"}},
        {"a missing mailbag", B, kNone, {"none.bag"}, "Couldn't open mailbag file: none.bag\n",
         "bagsweep: none.bag: No such file or directory\n", 1, {}},
        {"an unreadable input", R, kNone, {"/proc/self/mem", "out.txt"},
         "\n /proc/self/mem COULD NOT BE READ (Input/output error) \n",
         "replymemo: /proc/self/mem: Input/output error\n", 1, {"out.txt"}},
        {"a carried file that is missing", P, file_at("list.txt", "FILE/BIN:gone.bin\r\n"),
         {"i", "list.txt", "mail.bag"}, "Packsack error: can't open file 'gone.bin'...\n",
         "packsack: gone.bin: No such file or directory\n", 0, {}},
        {"a file it may not delete", B, file_at("in.bag", "FILE/BIN:sub\r\n"), {"in.bag"},
         "Was not able to delete sub\n", "bagsweep: sub: Is a directory\n", 0, {}},
        // What the list holds.
        {"a list with a marker line", P, file_at("list.txt", "<END OF BAG>\r\n"), {"i", "list.txt", "mail.bag"},
         "\n list.txt HOLDS A LINE THAT IS A BAG MARKER: <END OF BAG> \n",
         "packsack: list.txt: refused: HOLDS A LINE THAT IS A BAG MARKER: <END OF BAG>\n", 1,
         {"mail.bag", "packsack.log"}},
        {"a list with text after a Ctrl-Z", P,
         file_at("list.txt", "TO: A\r\nSUBJECT: x\x1a\r\nFILE/BIN:x.bin\r\n<END OF MESSAGE>\r\n"),
         {"i", "list.txt", "mail.bag"},
         "\n list.txt HOLDS A CTRL-Z BEFORE ITS END, WHERE EVERY READER STOPS; NO BAG IS ADDED \n",
         "packsack: list.txt: holds a Ctrl-Z before its end, where every reader stops\n", 1,
         {"mail.bag", "packsack.log"}},
        {"an entry that ends in a *", P, file_at("list.txt", "FILE/BIN:x.bin*\r\n"), {"i", "list.txt", "mail.bag"},
         "\n list.txt HOLDS AN ENTRY THAT A * SPLITS INTO A PART THAT IS NO ENTRY: FILE/BIN:x.bin* \n",
         "packsack: list.txt: refused: HOLDS AN ENTRY THAT A * SPLITS INTO A PART THAT IS NO ENTRY: "
         "FILE/BIN:x.bin*\n",
         1, {"mail.bag"}},
        // Files that cannot be written: a directory at the name, a pipe.
        {"a directory at the mailbag", P, [](const std::string& box) { fs::create_directory(box + "m"); },
         {"i", "list.txt", "m"}, "\n BAD OPEN OF OUTPUT FILE m\n", "packsack: m: Is a directory\n", 1,
         {"packsack.log"}},
        {"a pipe at the mailbag", P, fifo_at("mail.bag"), {"i", "list.txt", "mail.bag"},
         "\n BAD OPEN OF OUTPUT FILE mail.bag" + kPipe + "\n",
         "packsack: mail.bag: a named pipe or socket, which is not written to\n", 1, {"packsack.log"}},
        {"a pipe at the log", P, fifo_at("packsack.log"), {"i", "list.txt", "mail.bag"},
         "\nBAD OPEN OF LOG FILE packsack.log" + kPipe + "\n",
         "packsack: packsack.log: a named pipe or socket, which is not written to\n", 1, {"mail.bag"}},
        {"a pipe at the envelope file", O, fifo_at("env.txt"), {"in.bag", "env.txt"},
         "Failed to open envelope file: env.txt" + kPipe + "\n",
         "opensack: env.txt: a named pipe or socket, which is not written to\n", 1, {"opensack.log", "abc.bin"}},
        {"a pipe at the log", O, fifo_at("opensack.log"), {"in.bag", "env.txt"},
         "Failed to open log file: opensack.log" + kPipe + "\n",
         "opensack: opensack.log: a named pipe or socket, which is not written to\n", 1, {}},
        {"a pipe at the reply", R, fifo_at("out.txt"), {"in.txt", "out.txt"},
         "\n out.txt IS NOT A VALID OUTPUT FILE \n out.txt: a named pipe or socket, which is not written to\n",
         "replymemo: out.txt: a named pipe or socket, which is not written to\n", 1, {}},
        {"a work file in a folder it cannot write", R, kNone, {"@/in.txt", "@/out.txt"},
         "Couldn't open temp body file.\n", "replymemo: zuvtmp.tmp: No such file or directory\n", 1, {}},
        // A device that is always full, as the envelope file: the log and
        // the carried files go to the current folder, never to /dev.
        {"a full device as the envelope file", O, kNone, {"in.bag", "/dev/full"},
         "Failed to write file: /dev/full (No space left on device)\n",
         "opensack: /dev/full: No space left on device\n", 1, {}},
    };
}

class Reasons : public hostile::StockedTree, public ::testing::WithParamInterface<Reason> {
protected:
    Reasons() : StockedTree(kBag) {}
};

TEST_P(Reasons, EachFailureTellsItsReasonOnStandardError)
{
    const Reason& c = GetParam();
    if (!fs::exists("/proc/self/mem"))
        GTEST_SKIP() << "no /proc file system here";
    c.setup(box());
    std::vector<std::string> argv = {hostile::program(c.tool == "bagsweep" ? "replymemo" : c.tool)};
    if (c.tool == "bagsweep")
        argv[0] = hostile::bagsweep();
    for (const std::string& arg : c.args)
        argv.push_back(hostile::in_dir(arg, box()));
    // The work file's case runs in /proc, where nothing can be made.
    const bool in_proc = c.args.front().starts_with("@/");
    const testing_support::RunResult r = run_checked(argv, in_proc ? "/proc" : "", 0, std::chrono::seconds(20));
    if (c.output == kUsage)
        EXPECT_TRUE(r.output.starts_with(kUsage)) << r.output;
    else
        EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(r.status, c.status);
    for (const std::string& name : c.absent)
        EXPECT_FALSE(file_exists(box(name))) << name;
    EXPECT_FALSE(file_exists("/dev/opensack.log"));
    EXPECT_FALSE(file_exists("/dev/abc.bin"));
}

INSTANTIATE_TEST_SUITE_P(Failures, Reasons, ::testing::ValuesIn(reasons()));

class FailedRuns : public hostile::HostileTree {
protected:
    testing_support::TempDir outputs;
};

// Ctrl-C while a new mailbag waits for the rest of its list: neither the
// mailbag nor the log that the run made is left behind.
TEST_F(FailedRuns, ASignalLeavesNoNewMailbagOrLog)
{
    ASSERT_EQ(::mkfifo(box("list.fifo").c_str(), 0600), 0);
    hostile::Child pack({tool_fixture::packsack(), "i", "list.fifo", "mail.bag"},
                        {box(), outputs / "out", -1, {}, 0, {}});
    int fd = -1;
    ASSERT_TRUE(hostile::wait_until([&] {
        fd = ::open(box("list.fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0;
    }));
    const std::string line = "TO: A\r\n";
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ASSERT_TRUE(hostile::wait_until([&] { return file_exists(box("packsack.log")); }));
    pack.signal(SIGINT);
    const hostile::ChildEnd end = pack.wait(std::chrono::seconds(30));
    ::close(fd);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(read_file(outputs / "out"), "\nSTOPPED BY A SIGNAL\n");
    EXPECT_FALSE(file_exists(box("mail.bag")));
    EXPECT_FALSE(file_exists(box("packsack.log")));
}

// A full disk from the first byte: the envelope file and the log that
// the run made are not left empty behind it.
TEST_F(FailedRuns, AFullDiskLeavesNoNewEmptyFiles)
{
    write_file(box("in.bag"), kBag);
    const testing_support::RunResult r =
        run_checked({tool_fixture::opensack(), "in.bag", "env.txt"}, "", 5);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(file_exists(box("uxed.txt")));
    EXPECT_FALSE(file_exists(box("env.txt")));
    EXPECT_FALSE(file_exists(box("opensack.log")));
}

// A run killed while it writes a carried file that did not exist leaves
// nothing under the file's name: the file is written beside it.
TEST_F(FailedRuns, AKilledRunLeavesNoCutFileUnderItsName)
{
    ASSERT_EQ(::mkfifo(box("in.bag").c_str(), 0600), 0);
    hostile::Child open({tool_fixture::opensack(), "in.bag", "env.txt"}, {box(), outputs / "out", -1, {}, 0, {}});
    int fd = -1;
    ASSERT_TRUE(hostile::wait_until([&] {
        fd = ::open(box("in.bag").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0;
    }));
    ::fcntl(fd, F_SETFL, 0);
    std::string start = dos_lines({"<START OF BAG>", "INFO", "<START OF ENVELOPES>", "TO: X", "<START OF FILES>",
                                   "<FILE/BIN:new.bin>", "<RECORD=TYPE2>"});
    for (int i = 0; i < 20000; ++i)
        start += std::string(64, 'H') + "\r\n";
    ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    // Once the decoded bytes reach the disk, the run is in the middle of
    // the file.
    ASSERT_TRUE(hostile::wait_until([&] {
        for (const auto& e : fs::directory_iterator(box()))
            if (e.path().filename().string() == "new.bin" ||
                (e.path().filename().string().starts_with(bag::kTempPrefix) && fs::file_size(e.path()) > 0))
                return true;
        return false;
    }));
    open.signal(SIGKILL);
    open.wait(std::chrono::seconds(30));
    ::close(fd);
    EXPECT_FALSE(file_exists(box("new.bin")));
}

} // namespace
