// Bags cut short: by the end of the file, or by the next bag's
// "<START OF BAG>" that a later packsack run appended after a run that was
// killed. A cut section never replaces the file at its name, the next bag
// is unpacked whole, and the run ends with status 1; packsack says when the
// mailbag it appends to ends inside a bag. Also the temporary files that a
// killed run leaves behind, which the next run removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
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
using hostile::abc;
using hostile::join;
using hostile::Lines;

const std::string kOld = "the good file that stood here";

// The lines of a bag up to and including "<START OF FILES>".
Lines bag_start(const std::string& info)
{
    return {"<START OF BAG>", info, "<START OF ENVELOPES>", "TO: " + info, "<START OF FILES>"};
}

// A whole bag named TWO that carries next.bin.
const Lines kNext = join({bag_start("TWO"), abc("next.bin"), {"<END OF BAG>"}});

// The names in the box, so that no file left half written goes unseen.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct CutCase {
    const char* name;
    Lines mailbag;
    std::string output;
    std::string envelopes;
    std::vector<std::pair<std::string, std::string>> files;   // what the box holds afterwards
    bool keep_encoded = false;
    int status = 1;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

const std::string kCutFile = "File cut short, not written: cut.bin\n";
const std::string kNoEnd = "Didn't find <END OF BAG>\n";
const std::string kNoFiles = "Didn't find <START OF FILES>\n";

std::vector<CutCase> cut_cases()
{
    const std::string both = "TO: ONE\r\nTO: TWO\r\n";
    const std::pair<std::string, std::string> next = {"next.bin", "abc"}, two = {"uxed.txt", "TWO\r\n"};
    const Lines cut_section = {"<FILE/BIN:cut.bin>", "<RECORD=TYPE2>", "HF9SHF9SHF9S"};
    return {
        {"the next bag inside a section's data", join({bag_start("ONE"), cut_section, kNext}),
         kCutFile + kNoEnd, both, {next, two}},
        {"the next bag inside a fragment's data", join({bag_start("ONE"), cut_section, kNext}),
         kCutFile + kNoEnd, both, {{"next.bin", dos_lines(abc("next.bin"))}, two}, true},
        {"the next bag between sections", join({bag_start("ONE"), abc("first.bin"), kNext}), kNoEnd, both,
         {{"first.bin", "abc"}, next, two}},
        {"the next bag in the envelope section",
         join({{"<START OF BAG>", "ONE", "<START OF ENVELOPES>", "TO: ONE"}, kNext}), kNoFiles, both,
         {next, two}},
        {"the next bag before the envelope section", join({{"<START OF BAG>", "ONE"}, kNext}), kNoFiles,
         "TO: TWO\r\n", {next, two}},
        // The info line is free text, whatever it holds.
        {"an info line that reads <START OF BAG>", join({{"<START OF BAG>"}, kNext}), "", "TO: TWO\r\n",
         {next, {"uxed.txt", "<START OF BAG>\r\n"}}, false, 0},
        {"the end of the file inside a section", join({kNext, bag_start("ONE"), cut_section}),
         kCutFile + kNoEnd, "TO: TWO\r\nTO: ONE\r\n", {next, {"uxed.txt", "ONE\r\n"}}},
        {"<END OF BAG> inside a section's data", join({bag_start("ONE"), cut_section, {"<END OF BAG>"}, kNext}),
         kCutFile, both, {next, two}},
    };
}

class CutBags : public hostile::HostileTree, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutBags, KeepTheOldFileAndUnpackTheNextBag)
{
    const CutCase& c = GetParam();
    write_file(box("cut.bin"), kOld);
    write_file(box("mail.bag"), dos_lines(c.mailbag));
    std::vector<std::string> argv = {tool_fixture::opensack(), "mail.bag", "env.txt"};
    if (c.keep_encoded)
        argv.push_back("1");
    const testing_support::RunResult r = run_checked(argv);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(read_file(box("cut.bin")), kOld);
    EXPECT_EQ(read_file(box("env.txt")), c.envelopes);
    std::vector<std::string> expected = {"cut.bin", "env.txt", "mail.bag", "opensack.log"};
    for (const auto& [name, content] : c.files) {
        EXPECT_EQ(file_exists(box(name)) ? read_file(box(name)) : "(missing)", content) << name;
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(box()), expected);
}

INSTANTIATE_TEST_SUITE_P(Mailbags, CutBags, ::testing::ValuesIn(cut_cases()));

// packsack on a mailbag whose last bag has no end: it says so and appends
// its bag on a line of its own, which opensack then unpacks.
TEST_F(CutBags, PacksackNoticesACutLastBag)
{
    const std::string notice = "The last bag in mail.bag was cut short; the new bag follows it.\n";
    Lines long_data = join({bag_start("ONE"), {"<FILE/BIN:big.bin>", "<RECORD=TYPE2>"}});
    long_data.insert(long_data.end(), 2000, std::string(64, 'H'));
    Lines long_whole = long_data;
    long_whole.insert(long_whole.end(), {"HF9S|", "<END OF BAG>", "junk between bags"});
    struct Case {
        const char* name;
        std::string mailbag;
        bool cut;
        bool line_end_added;
    };
    const Case cases[] = {
        {"a new mailbag", "", false, false},
        {"a whole bag", dos_lines(kNext), false, false},
        {"a long whole bag and junk", dos_lines(long_whole), false, false},
        {"junk without a line end", "junk", false, true},
        {"cut in the envelope section", dos_lines({"<START OF BAG>", "ONE", "<START OF ENVELOPES>"}), true, false},
        {"cut inside a data line",
         dos_lines(join({bag_start("ONE"), {"<FILE/BIN:a>", "<RECORD=TYPE2>"}})) + "HF9", true, true},
        {"cut after a data line, far from its start", dos_lines(long_data), true, false},
    };
    write_file(box("list.txt"), dos_lines({"FILE/BIN:x.bin"}));
    write_file(box("x.bin"), "abc");
    for (const Case& c : cases) {
        write_file(box("mail.bag"), c.mailbag);
        fs::remove(box("env.txt"));
        const testing_support::RunResult packed =
            run_checked({tool_fixture::packsack(), "INFO", "list.txt", "mail.bag"});
        EXPECT_EQ(packed.output, c.cut ? notice : "") << c.name;
        EXPECT_EQ(packed.status, 0) << c.name;
        const std::string after = read_file(box("mail.bag"));
        EXPECT_EQ(after.substr(0, c.mailbag.size()), c.mailbag) << c.name;
        const std::string start = std::string(c.line_end_added ? "\r\n" : "") + "<START OF BAG>\r\n";
        EXPECT_EQ(after.substr(c.mailbag.size(), start.size()), start) << c.name;

        fs::remove(box("x.bin"));
        const testing_support::RunResult opened =
            run_checked({tool_fixture::opensack(), "mail.bag", "env.txt"});
        EXPECT_EQ(opened.status, c.cut ? 1 : 0) << c.name << ": " << opened.output;
        EXPECT_EQ(file_exists(box("x.bin")) ? read_file(box("x.bin")) : "(missing)", "abc") << c.name;
        write_file(box("x.bin"), "abc");
    }
}

// A packsack run that fails before it writes its bag (its log cannot be
// opened) leaves a mailbag that ends inside a line exactly as it was: the
// line end that would put the new bag on a line of its own is no part of a
// bag either.
TEST_F(CutBags, APacksackRunThatFailsLeavesACutMailbagAsItWas)
{
    struct Case {
        const char* name;
        void (*make_log)(const fs::path& log);
        std::string output;
    };
    const std::string notice = "The last bag in mail.bag was cut short; the new bag follows it.\n";
    const Case cases[] = {
        {"the log at a link", [](const fs::path& log) { fs::create_symlink("../decoy.txt", log); },
         notice + "\nBAD OPEN OF LOG FILE packsack.log (a symbolic link, which is not followed)\n"},
        {"the log a directory", [](const fs::path& log) { fs::create_directory(log); },
         notice + "\nBAD OPEN OF LOG FILE packsack.log\n"},
    };
    write_file(box("list.txt"), dos_lines({"FILE/BIN:x.bin"}));
    write_file(box("x.bin"), "abc");
    write_file(box("mail.bag"), dos_lines(join({bag_start("ONE"), {"<FILE/BIN:a>", "<RECORD=TYPE2>"}})) + "HF9");
    for (const Case& c : cases) {
        fs::remove_all(box("packsack.log"));
        c.make_log(box("packsack.log"));
        const hostile::Tree before = hostile::snapshot(dir.path());
        const testing_support::RunResult packed =
            run_checked({tool_fixture::packsack(), "INFO", "list.txt", "mail.bag"});
        EXPECT_EQ(packed.status, 1) << c.name;
        EXPECT_EQ(packed.output, c.output) << c.name;
        EXPECT_EQ(hostile::snapshot(dir.path()), before) << c.name;
    }
}

// --------------------------------------------------------- killed runs

// A tool started in the background, with no output.
class Started {
public:
    Started(const std::vector<std::string>& argv, const std::string& cwd)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            if (::chdir(cwd.c_str()) != 0 || null < 0)
                ::_exit(127);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Started()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    pid_t pid() const { return pid_; }

    // Kills the run with SIGKILL as soon as `ready` holds; gives false when
    // the run ended by itself first (or the wait's bound passed).
    bool kill_when(const std::function<bool()>& ready)
    {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < bound) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return false;
            }
            if (ready()) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                reaped_ = true;
                return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// A pid that no process has: a child that has ended and been reaped.
pid_t dead_pid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

std::vector<std::string> temp_files_in(const std::string& dir)
{
    std::vector<std::string> found;
    for (const std::string& name : names_in(dir)) {
        if (name.starts_with(bag::kTempPrefix))
            found.push_back(name);
    }
    return found;
}

// 200 MB that encode without run groups: one random megabyte over and over.
void write_big_file(const std::string& path)
{
    std::string block(1 << 20, '\0');
    std::mt19937 rng(7);
    for (char& c : block)
        c = static_cast<char>(rng());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 200; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

class KilledRuns : public hostile::HostileTree {};

// packsack killed in the middle of a 200 MB attachment, then a second run,
// then opensack: the bags before and after the cut one unpack whole, the
// cut one is reported and replaces nothing. An opensack killed while it
// writes leaves its temporary file, which the next run removes.
TEST_F(KilledRuns, APacksackKilledInsideAnAttachment)
{
    const hostile::Tree outside = hostile::snapshot(dir.path(), "box");
    fs::create_directory(box("out"));
    write_file(box("out/big.bin"), kOld);
    write_file(box("early.bin"), "early");
    write_file(box("late.bin"), "late");
    write_big_file(box("big.bin"));
    write_file(box("early.txt"), dos_lines({"SUBJECT: early", "FILE/BIN:early.bin"}));
    write_file(box("big.txt"), dos_lines({"SUBJECT: big", "FILE/BIN:big.bin"}));
    write_file(box("late.txt"), dos_lines({"SUBJECT: late", "FILE/BIN:late.bin"}));

    ASSERT_EQ(run_checked({tool_fixture::packsack(), "early", "early.txt", "mail.bag"}).status, 0);
    const std::uintmax_t early_size = fs::file_size(box("mail.bag"));
    // The kill must come while the attachment is being written; a run that
    // was done first is tried again on the same mailbag.
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        fs::resize_file(box("mail.bag"), early_size);
        Started packing({tool_fixture::packsack(), "big", "big.txt", "mail.bag"}, box());
        killed = packing.kill_when([&] {
            std::error_code ec;
            return fs::file_size(box("mail.bag"), ec) > early_size + (std::uintmax_t{32} << 20);
        });
    }
    ASSERT_TRUE(killed) << "packsack was done before it could be killed";

    testing_support::RunResult r = run_checked({tool_fixture::packsack(), "late", "late.txt", "mail.bag"});
    EXPECT_EQ(r.output, "The last bag in mail.bag was cut short; the new bag follows it.\n");
    EXPECT_EQ(r.status, 0);

    // An opensack killed while it writes the cut attachment's file (some
    // tens of megabytes, so that a loaded machine still catches it there).
    std::string left;
    for (int attempt = 0; attempt < 20 && left.empty(); ++attempt) {
        Started opening({tool_fixture::opensack(), "mail.bag", "out/env.txt"}, box());
        const std::string own = bag::kTempPrefix + std::to_string(opening.pid()) + ".";
        const auto own_temp = [&] {
            for (const std::string& name : temp_files_in(box("out"))) {
                if (name.starts_with(own))
                    return name;
            }
            return std::string();
        };
        if (opening.kill_when([&] { return !own_temp().empty(); }))
            left = own_temp();
    }
    ASSERT_FALSE(left.empty()) << "opensack was done before it could be killed";
    fs::remove(box("out/env.txt"));

    r = run_checked({tool_fixture::opensack(), "mail.bag", "out/env.txt"});
    EXPECT_EQ(r.output, "File cut short, not written: out/big.bin\nDidn't find <END OF BAG>\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(box("out/early.bin")), "early");
    EXPECT_EQ(read_file(box("out/late.bin")), "late");
    EXPECT_EQ(read_file(box("out/big.bin")), kOld);
    EXPECT_EQ(read_file(box("out/env.txt")), dos_lines({"SUBJECT: early", "FILE/BIN:early.bin", "SUBJECT: big",
                                                        "FILE/BIN:big.bin", "SUBJECT: late", "FILE/BIN:late.bin"}));
    EXPECT_EQ(temp_files_in(box("out")), std::vector<std::string> {});
    EXPECT_EQ(hostile::snapshot(dir.path(), "box"), outside);
}

// Leftovers are told by their name and their process: only regular files
// named as the tools name them, of a process that is gone, are removed,
// in the directories where the run writes.
TEST_F(KilledRuns, TheNextRunRemovesLeftoverTemporaryFiles)
{
    const std::string dead = std::to_string(dead_pid());
    const std::string live = std::to_string(::getpid());
    fs::create_directory(box("in"));
    fs::create_directory(box("out"));
    write_file(box("in/in.txt"), "TO: T\r\nFILE/BOD:body.txt\r\n<END OF MESSAGE>\r\n");
    write_file(box("in/body.txt"), "body\r\n");
    write_file(box("mail.bag"), dos_lines(kNext));
    const std::string p = bag::kTempPrefix;
    const std::vector<std::string> stale = {"out/" + p + dead + ".abcdef", p + dead + ".ghijkl",
                                            "in/" + p + dead + ".mnopqr"};
    const std::vector<std::string> kept = {"out/" + p + live + ".abcdef", "out/" + p + dead + ".abcdefg",
                                           "out/" + p + "x" + dead + ".abcdef", "out/" + p + dead + "abcdef"};
    for (const std::string& name : stale)
        write_file(box(name), "left by a killed run");
    for (const std::string& name : kept)
        write_file(box(name), "not a leftover");
    fs::create_directory(box("out/" + p + dead + ".uvwxyz"));

    // opensack clears the envelope file's directory and the current one,
    // replymemo the input's directory and the current one.
    EXPECT_EQ(run_checked({tool_fixture::opensack(), "mail.bag", "out/env.txt"}).status, 0);
    EXPECT_FALSE(file_exists(box(stale[0])));
    EXPECT_FALSE(file_exists(box(stale[1])));
    EXPECT_TRUE(file_exists(box(stale[2])));
    EXPECT_EQ(run_checked({hostile::replymemo(), "in/in.txt", "out.txt"}).status, 0);
    EXPECT_FALSE(file_exists(box(stale[2])));
    for (const std::string& name : kept)
        EXPECT_EQ(read_file(box(name)), "not a leftover") << name;
    EXPECT_TRUE(fs::is_directory(box("out/" + p + dead + ".uvwxyz")));
}

} // namespace
