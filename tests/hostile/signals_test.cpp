// The tools under signals and limits: a termination signal in the middle
// of a run of each tool (while it appends, while packsack encodes one
// large file, while it waits on a silent list), a reader of its messages
// that went away, and a file size limit. No run may be killed by the
// signal or leave any part of what it appended, and every file of the
// tree stays as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "child_process.h"
#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;
using tool_fixture::dos_lines;

const std::string kOldBag = dos_lines({"<START OF BAG>", "OLD", "<START OF ENVELOPES>", "<START OF FILES>",
                                       "<END OF BAG>"});

class Signals : public hostile::HostileTree {
protected:
    Signals()
    {
        write_file(box("mail.bag"), kOldBag);
        write_file(box("packsack.log"), "old log\r\n");
        std::string big(1u << 20, '\0');
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((i * 7919) % 251);
        write_file(box("big.bin"), big);
    }

    std::string output() { return read_file(outputs / "out"); }

    // Opens the write end of a FIFO once the child has opened its read end.
    static int writer_of(const std::string& fifo)
    {
        int fd = -1;
        hostile::wait_until([&] {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd >= 0 || errno != ENXIO;
        });
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, 0);   // blocking from here on
        return fd;
    }

    static void write_all(int fd, const std::string& text)
    {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
    }

    testing_support::TempDir outputs;
};

// Each signal, once while part of the bag has reached the file and once
// while the list stays silent: the signal interrupts the blocked read of
// the list, which is closed only after the run has ended.
TEST_F(Signals, ATerminationSignalCutsTheBagAndTheLogBack)
{
    // A subject longer than the bag's buffer: part of the bag reaches the
    // file before the signal comes.
    const std::string long_subject = "SUBJECT: " + std::string(300000, 's') + "\r\nFILE/BIN:big.bin\r\n";
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        for (const std::string& list : {long_subject, std::string()}) {
            const std::string what = std::string(strsignal(signo)) + (list.empty() ? ", silent list" : "");
            ASSERT_EQ(::mkfifo(box("list.fifo").c_str(), 0600), 0);
            const hostile::Tree before = hostile::snapshot(dir.path());
            hostile::Child pack({tool_fixture::packsack(), "i", "list.fifo", "mail.bag"},
                                {box(), outputs / "out", -1, {}, 0, {}});
            const int fd = writer_of(box("list.fifo"));
            ASSERT_GE(fd, 0);
            if (!list.empty()) {
                write_all(fd, list);
                ASSERT_TRUE(hostile::wait_until([&] {
                    struct stat st {};
                    return ::stat(box("mail.bag").c_str(), &st) == 0 &&
                           st.st_size > static_cast<off_t>(kOldBag.size());
                }));
            }
            pack.signal(signo);
            const hostile::ChildEnd end = pack.wait(std::chrono::seconds(30));
            ::close(fd);
            EXPECT_FALSE(end.timed_out) << what;
            EXPECT_EQ(end.status, 1) << what;
            EXPECT_EQ(output(), "\nSTOPPED BY A SIGNAL\n") << what;
            EXPECT_EQ(hostile::snapshot(dir.path()), before) << what;
            std::filesystem::remove(box("list.fifo"));
            std::filesystem::remove(outputs / "out");
        }
    }
}

TEST_F(Signals, AReaderThatWentAwayDoesNotEndTheRun)
{
    write_file(box("list.txt"), dos_lines({"FILE/BIN:missing", "FILE/BIN:big.bin"}));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const hostile::Tree outside = hostile::snapshot(dir.path(), "box");
    hostile::Child pack({tool_fixture::packsack(), "i", "list.txt", "mail.bag"},
                        {box(), outputs / "out", fds[1], {}, 0, {}});
    ::close(fds[1]);
    EXPECT_EQ(pack.wait().status, 0);
    const std::string bag = read_file(box("mail.bag"));
    EXPECT_EQ(bag.substr(0, kOldBag.size()), kOldBag);
    EXPECT_NE(bag.find("<FILE/BIN:big.bin>\r\n<RECORD=TYPE2>\r\n"), std::string::npos);
    EXPECT_TRUE(bag.ends_with("}\r\n<END OF BAG>\r\n"));
    EXPECT_EQ(hostile::snapshot(dir.path(), "box"), outside);
}

// A mailbag that is a pipe whose reader never reads: the write that waits
// for it, on the file's writer thread or on the main one, gives way to a
// termination signal, and the log is cut back as after any signal.
// The mailbag is a terminal whose other side is never read, so that the
// writes wait once its buffer is full (a named pipe at the mailbag's name
// is refused before anything is written).
TEST_F(Signals, AStalledReaderDoesNotHoldBackASignal)
{
    write_file(box("list.txt"), dos_lines({"SUBJECT: s", "FILE/BIN:big.bin"}));
    const int reader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::grantpt(reader), 0);
    ASSERT_EQ(::unlockpt(reader), 0);
    const std::string terminal = ::ptsname(reader);
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        hostile::Child pack({tool_fixture::packsack(), "i", "list.txt", terminal},
                            {box(), outputs / "out", -1, {}, 0, {}});
        // Once the terminal holds part of the bag, the run is past its start.
        EXPECT_TRUE(hostile::wait_until([&] {
            int queued = 0;
            return ::ioctl(reader, FIONREAD, &queued) == 0 && queued > 0;
        }));
        pack.signal(signo);
        const hostile::ChildEnd end = pack.wait(std::chrono::seconds(60));
        EXPECT_FALSE(end.timed_out) << signo;
        EXPECT_EQ(end.status, 1) << signo;
        EXPECT_EQ(output(), "\nSTOPPED BY A SIGNAL\n") << signo;
        EXPECT_EQ(read_file(box("packsack.log")), "old log\r\n") << signo;
        std::filesystem::remove(outputs / "out");
        ::tcflush(reader, TCIOFLUSH);
    }
    ::close(reader);
}

TEST_F(Signals, AFileSizeLimitIsAFailedWrite)
{
    write_file(box("list.txt"), dos_lines({"SUBJECT: s", "FILE/BIN:big.bin"}));
    const hostile::Tree before = hostile::snapshot(dir.path());
    hostile::Child pack({tool_fixture::packsack(), "i", "list.txt", "mail.bag"},
                        {box(), outputs / "out", -1, {}, 300000, {}});
    EXPECT_EQ(pack.wait().status, 1);
    EXPECT_EQ(output(), "\n BAD WRITE OF OUTPUT FILE mail.bag (File too large)\n");
    EXPECT_EQ(hostile::snapshot(dir.path()), before);
}

TEST_F(Signals, TheReadingToolsEndWithStatusOneAndNoWorkFile)
{
    struct Case {
        const char* name;
        std::vector<std::string> argv;   // the FIFO is their input
    };
    for (const Case& c : {Case {"opensack", {tool_fixture::opensack(), "in.fifo", "env.txt"}},
                          Case {"replymemo", {hostile::replymemo(), "in.fifo", "reply.txt"}}}) {
        ASSERT_EQ(::mkfifo(box("in.fifo").c_str(), 0600), 0);
        const hostile::Tree outside = hostile::snapshot(dir.path(), "box");
        hostile::Child run(c.argv, {box(), outputs / "out", -1, {}, 0, {}});
        // Once the FIFO has a reader, the tool has set up its handler.
        const int fd = writer_of(box("in.fifo"));
        ASSERT_GE(fd, 0);
        run.signal(SIGTERM);
        const hostile::ChildEnd end = run.wait();
        ::close(fd);
        EXPECT_EQ(end.status, 1) << c.name;
        EXPECT_FALSE(testing_support::file_exists(box("zuvtmp.tmp"))) << c.name;
        EXPECT_EQ(hostile::snapshot(dir.path(), "box"), outside) << c.name;
        std::filesystem::remove(box("in.fifo"));
    }
}

// Each appending tool gets more than a buffer's worth of lines through a
// FIFO, so that part of what it appends has reached its files, and is
// stopped while it waits for more: every file it appended to is back at
// its old length, and a carried file not yet complete is gone. uxed.txt
// already holds the info line, so opensack's rewrite of it leaves the tree
// as it was.
TEST_F(Signals, TheAppendingToolsCutTheirFilesBack)
{
    // More than the 1 MiB of an output file's buffer.
    std::string subjects, notes, data;
    for (int i = 0; i < 12000; ++i) {
        subjects += "SUBJECT: " + std::string(100, 's') + "\r\n";
        notes += "NOTE: " + std::string(100, 'n') + "\r\n";
        for (int g = 0; g < 16; ++g)
            data += "{00|";   // a run of zero bytes
        data += "\r\n";
    }
    const std::string bag_start = "<START OF BAG>\r\nINFO\r\n<START OF ENVELOPES>\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> argv;   // the FIFO is their input
        std::string input;
        std::vector<std::string> appended;
    };
    write_file(box("env.txt"), "old envelope\r\n");
    write_file(box("opensack.log"), "old log\r\n");
    write_file(box("uxed.txt"), "INFO\r\n");
    write_file(box("reply.txt"), "old reply\r\n");
    for (const Case& c :
         {Case {"opensack in the envelopes", {tool_fixture::opensack(), "in.fifo", "env.txt"},
                bag_start + subjects, {"env.txt", "opensack.log"}},
          // The bag's envelope lines are whole, but its file is not.
          Case {"opensack in a file", {tool_fixture::opensack(), "in.fifo", "env.txt"},
                bag_start + "SUBJECT: s\r\n<START OF FILES>\r\n<FILE/BIN:c.bin>\r\n<RECORD=TYPE2>\r\n" + data,
                {"env.txt"}},
          Case {"replymemo", {hostile::replymemo(), "in.fifo", "reply.txt"}, "TO: me\r\n" + notes, {"reply.txt"}}}) {
        ASSERT_EQ(::mkfifo(box("in.fifo").c_str(), 0600), 0);
        const hostile::Tree before = hostile::snapshot(dir.path());
        std::vector<std::uintmax_t> old_sizes;
        for (const std::string& name : c.appended)
            old_sizes.push_back(std::filesystem::file_size(box(name)));
        hostile::Child run(c.argv, {box(), outputs / "out", -1, {}, 0, {}});
        const int fd = writer_of(box("in.fifo"));
        ASSERT_GE(fd, 0);
        write_all(fd, c.input);
        for (std::size_t i = 0; i < c.appended.size(); ++i) {
            const std::string name = box(c.appended[i]);
            ASSERT_TRUE(hostile::wait_until([&] { return std::filesystem::file_size(name) > old_sizes[i]; }))
                << c.name << " " << name;
        }
        run.signal(SIGTERM);
        const hostile::ChildEnd end = run.wait();
        ::close(fd);   // only now: an end of the input would end the run by itself
        EXPECT_EQ(end.status, 1) << c.name;
        EXPECT_EQ(output(), "\nSTOPPED BY A SIGNAL\n") << c.name;
        EXPECT_EQ(hostile::snapshot(dir.path()), before) << c.name;
        std::filesystem::remove(box("in.fifo"));
        std::filesystem::remove(outputs / "out");
    }
}

// A signal while packsack encodes a 200 MB file ends the run within a
// buffer: under a file size limit that the whole section would pass, the
// run reports the signal alone, never a failed write of the mailbag.
TEST_F(Signals, PacksackStopsInsideOneLargeFile)
{
    const std::filesystem::path big = dir.path() / "big";
    std::filesystem::create_directory(big);
    write_file(big / "list.txt", "FILE/BIN:huge.bin\r\n");
    write_file(big / "packsack.log", "old log\r\n");
    {
        // Zeros without a block on the disk: they encode into about 9 MB.
        std::ofstream(big / "huge.bin").close();
        std::filesystem::resize_file(big / "huge.bin", 200u << 20);
    }
    const hostile::Tree before = hostile::snapshot(dir.path(), "big");
    hostile::Child pack({tool_fixture::packsack(), "i", (big / "list.txt").string(), "mail.bag"},
                        {box(), outputs / "out", -1, {}, 6l << 20, {}});
    ASSERT_TRUE(hostile::wait_until([&] {
        return std::filesystem::file_size(box("mail.bag")) > kOldBag.size() + (1u << 16);
    }));
    pack.signal(SIGTERM);
    EXPECT_EQ(pack.wait().status, 1);
    EXPECT_EQ(output(), "\nSTOPPED BY A SIGNAL\n");
    EXPECT_EQ(hostile::snapshot(dir.path(), "big"), before);
    EXPECT_EQ(read_file(big / "packsack.log"), "old log\r\n");
}

} // namespace
