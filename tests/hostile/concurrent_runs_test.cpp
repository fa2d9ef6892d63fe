// Runs of the tools at the same time: two packsack runs appending large
// bags to one mailbag while opensack reads it, and runs that find their
// mailbag (or replymemo its directory) held by another run and give up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "child_process.h"
#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;
using tool_fixture::dos_lines;

// Starts the tools as child processes on files in one box and judges them by exit status, output
// and what is left on disk. The first test lets three runs race, so it works out what to expect
// from the statuses that came back. The second makes the conflict certain: HeldLock keeps a flock
// in the test process while a tool runs, and snapshots around the run show whether anything
// changed. In both, a child's output is read only after wait() has returned.
class ConcurrentRuns : public hostile::HostileTree {
protected:
    std::string output_of(const std::string& name) { return read_file(box(name)); }
};

// The same seed gives the same bytes on every run, so a failure can be repeated; different seeds
// keep the two attachments apart.
std::string random_bytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(gen() & 0xff);
    return bytes;
}

// The search resumes one character after a match, so overlapping matches count too: "aa" is found
// twice in "aaa". The bag markers cannot overlap themselves.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(ConcurrentRuns, TwoPacksacksAndAnOpensackNeverMix)
{
    // 20 << 20 is 20,971,520 bytes, large enough to make an overlap of the runs likely, though no
    // check relies on one.
    constexpr std::size_t kSize = 20u << 20;
    const std::string a = random_bytes(kSize, 1), b = random_bytes(kSize, 2);
    write_file(box("a.bin"), a);
    write_file(box("b.bin"), b);
    write_file(box("a.lst"), dos_lines({"SUBJECT: a", "FILE/BIN:a.bin", "<END OF MESSAGE>"}));
    write_file(box("b.lst"), dos_lines({"SUBJECT: b", "FILE/BIN:b.bin", "<END OF MESSAGE>"}));
    write_file(box("old.lst"), dos_lines({"SUBJECT: old"}));
    // This bag puts one pair of markers in the mailbag and one entry in the log before the race,
    // hence the 1u in the counts below. It also gives opensack a mailbag to open whichever run
    // comes first.
    ASSERT_EQ(testing_support::run_split({tool_fixture::packsack(), "old", "old.lst", "mail.bag"}, box()).status, 0);
    const std::string old_bag = read_file(box("mail.bag"));
    std::filesystem::create_directories(box("seen"));
    const hostile::Tree outside = hostile::snapshot(dir.path(), "box");

    const auto options = [&](const std::string& name, const std::string& cwd) {
        return hostile::ChildOptions {cwd, box(name), -1, {}, 0, {}};
    };
    hostile::Child pack_a({tool_fixture::packsack(), "a", "a.lst", "mail.bag"}, options("a.out", box()));
    hostile::Child pack_b({tool_fixture::packsack(), "b", "b.lst", "mail.bag"}, options("b.out", box()));
    // Working in box/seen keeps the unpacked a.bin and b.bin off the inputs of the same names that
    // the packsack runs are reading.
    hostile::Child open({tool_fixture::opensack(), box("mail.bag"), box("seen/env.txt")},
                        options("o.out", box("seen")));
    // All three children are already running here, so waiting for them in turn does not serialise
    // them.
    const hostile::ChildEnd end_a = pack_a.wait(), end_b = pack_b.wait(), end_o = open.wait();

    // Each packsack run appends its whole bag, or refuses and adds nothing.
    int appended = 0;
    for (const auto& [end, out] : {std::pair {end_a, output_of("a.out")}, std::pair {end_b, output_of("b.out")}}) {
        ASSERT_FALSE(end.timed_out);
        if (end.status == 0) {
            EXPECT_EQ(out, "");
            ++appended;
        } else {
            EXPECT_EQ(end.status, 1);
            EXPECT_NE(out.find("IS IN USE BY ANOTHER RUN"), std::string::npos) << out;
        }
    }
    const std::string bag = read_file(box("mail.bag"));
    EXPECT_EQ(bag.substr(0, old_bag.size()), old_bag);
    // With both runs successful this is 3, with one refused 2; a refused run must not leave even a
    // start marker.
    EXPECT_EQ(count(bag, "<START OF BAG>"), 1u + static_cast<unsigned>(appended));
    EXPECT_EQ(count(bag, "<END OF BAG>"), 1u + static_cast<unsigned>(appended));

    // The opensack run saw whole bags only: the old one, and each of the
    // others either whole or not at all.
    ASSERT_FALSE(end_o.timed_out);
    const std::string seen = output_of("o.out");
    EXPECT_TRUE(end_o.status == 0 || seen.find("IS IN USE BY ANOTHER RUN") != std::string::npos) << seen;
    EXPECT_EQ(seen.find("Didn't find"), std::string::npos) << seen;
    // A missing file is fine, since opensack may have read the mailbag before that bag was there;
    // a partial one is not.
    EXPECT_TRUE(!file_exists(box("seen/a.bin")) || read_file(box("seen/a.bin")) == a);
    EXPECT_TRUE(!file_exists(box("seen/b.bin")) || read_file(box("seen/b.bin")) == b);

    // The bag as it stands decodes into the very files that were packed.
    std::filesystem::create_directories(box("back"));
    const auto back = testing_support::run_split({tool_fixture::opensack(), box("mail.bag"), box("back/env.txt")},
                                           box("back"), std::chrono::seconds(120));
    EXPECT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(back.output, "");
    // By now the mailbag is at rest, so a file must be there exactly when its packsack run
    // reported success.
    EXPECT_EQ(file_exists(box("back/a.bin")), end_a.status == 0);
    EXPECT_EQ(file_exists(box("back/b.bin")), end_b.status == 0);
    EXPECT_TRUE(end_a.status != 0 || read_file(box("back/a.bin")) == a);
    EXPECT_TRUE(end_b.status != 0 || read_file(box("back/b.bin")) == b);
    EXPECT_EQ(count(read_file(box("packsack.log")), "Mailbag built on: "), 1u + static_cast<unsigned>(appended));
    // The box has gained files since the first snapshot, so equality holds only because both leave
    // it out: nothing beside it may change.
    EXPECT_EQ(hostile::snapshot(dir.path(), "box"), outside);
}

// A lock held on a file as another run would hold it.
class HeldLock {
public:
    // Without O_CREAT the path must already exist, and O_RDONLY lets a directory be locked as
    // well. O_CLOEXEC keeps the started tool from inheriting the descriptor, and with it the lock.
    // LOCK_NB makes a conflict fail at once instead of hanging the test.
    HeldLock(const std::string& path, int operation) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ < 0 || ::flock(fd_, operation | LOCK_NB) != 0)
            throw std::runtime_error("cannot lock " + path);
    }
    // Closing the only descriptor of this open file also releases its flock.
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

TEST_F(ConcurrentRuns, ARunThatFindsItsFileHeldGivesUpAndChangesNothing)
{
    write_file(box("x.bin"), "abc");
    write_file(box("list.txt"), dos_lines({"TO: A", "FILE/BIN:x.bin"}));
    write_file(box("mail.bag"), dos_lines({"<START OF BAG>", "I", "<START OF ENVELOPES>", "FILE/BIN:x.bin",
                                           "<START OF FILES>", "<END OF BAG>"}));
    write_file(box("env.txt"), dos_lines({"TO: A", "FILE/BOD:x.bin"}));
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::string locked;   // in the box; empty for the box itself
        // Shared locks are compatible with each other, so a packsack run refused under LOCK_SH
        // shows that it asks for an exclusive one.
        int lock;
        std::string output;
    };
    const std::string busy = " IS IN USE BY ANOTHER RUN; GAVE UP WAITING \n";
    const std::vector<Case> cases = {
        {"packsack while the mailbag is read", {tool_fixture::packsack(), "i", "list.txt", "mail.bag"},
         "mail.bag", LOCK_SH, "\n mail.bag" + busy},
        {"packsack while its log is written", {tool_fixture::packsack(), "i", "list.txt", "mail.bag"},
         "packsack.log", LOCK_EX, "\n packsack.log" + busy},
        {"opensack while the mailbag is written", {tool_fixture::opensack(), "mail.bag", "out.txt"},
         "mail.bag", LOCK_EX, "\n mail.bag" + busy},
        // A run that is cut back would take another run's lines with it.
        {"opensack while its envelope file is written", {tool_fixture::opensack(), "mail.bag", "env.txt"},
         "env.txt", LOCK_EX, "\n env.txt" + busy},
        {"opensack while its log is written", {tool_fixture::opensack(), "mail.bag", "env.txt"},
         "opensack.log", LOCK_EX, "\n opensack.log" + busy},
        {"bagsweep while the mailbag is written", {hostile::bagsweep(), "mail.bag"}, "mail.bag", LOCK_EX,
         "Couldn't open mailbag file: mail.bag (in use by another run; gave up waiting)\n"},
        {"replymemo while another one works here", {hostile::replymemo(), "env.txt", "reply.txt"}, "",
         LOCK_EX, "\n zuvtmp.tmp" + busy},
        {"replymemo while its reply is written from another directory",
         {hostile::replymemo(), "env.txt", "reply.txt"}, "reply.txt", LOCK_EX, "\n reply.txt" + busy},
    };
    // These files must exist before the loop, because HeldLock cannot create them; their old
    // contents also let the snapshots reveal a truncation or an append.
    write_file(box("packsack.log"), "old log\r\n");
    write_file(box("opensack.log"), "old log\r\n");
    write_file(box("reply.txt"), "old reply\r\n");
    for (const Case& c : cases) {
        const HeldLock held(box(c.locked), c.lock);
        const hostile::Tree before = hostile::snapshot(dir.path());
        // The lock outlasts the run, so waiting could not help; MAILBAG_LOCK_WAIT is set to 0 for
        // a prompt refusal.
        hostile::Child run(c.argv, {box(), dir / "out", -1, {{"MAILBAG_LOCK_WAIT", "0"}}, 0, {}});
        const hostile::ChildEnd end = run.wait();
        const std::string out = read_file(dir / "out");
        // The output file lies outside the box but inside the tree being compared, so it has to go
        // before the second snapshot.
        std::filesystem::remove(dir / "out");
        EXPECT_EQ(end.status, 1) << c.name;
        EXPECT_EQ(out, c.output) << c.name;
        EXPECT_EQ(hostile::snapshot(dir.path()), before) << c.name;
    }
}

} // namespace
