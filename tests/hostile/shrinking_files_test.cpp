// Files that shrink while a tool reads them: a carried file under packsack
// and a mailbag under opensack. Another thread cuts the file short as soon
// as the tool's output shows that it is reading; both files are far longer
// than what the tool reads before its output shows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "hostile_fixture.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;
using tool_fixture::dos_lines;

// Cuts `victim` to nothing once `watched` holds more than `above` bytes,
// looking every millisecond for at most a minute.
class CutWhenGrown {
public:
    CutWhenGrown(std::string watched, std::uintmax_t above, std::string victim)
        : thread_([this, watched, above, victim] {
              const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
              while (!stop_ && std::chrono::steady_clock::now() < end) {
                  std::error_code ec;
                  if (fs::file_size(watched, ec) > above && !ec) {
                      fs::resize_file(victim, 0);
                      cut_ = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~CutWhenGrown() { stop(); }

    // Stops looking; gives whether the file was cut.
    bool stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return cut_;
    }

private:
    std::atomic<bool> stop_ {false};
    std::atomic<bool> cut_ {false};
    std::thread thread_;
};

class ShrinkingFiles : public hostile::HostileTree {};

TEST_F(ShrinkingFiles, ACarriedFileLeavesNoBag)
{
    // A sparse gigabyte of zeros: the mailbag's first block reaches the
    // disk long before packsack could read it all.
    write_file(box("list.txt"), "FILE/BIN:big.bin\r\n");
    write_file(box("big.bin"), "");
    fs::resize_file(box("big.bin"), std::uintmax_t {1} << 30);
    write_file(box("mail.bag"), "OLD\r\n");
    write_file(box("packsack.log"), "OLD\r\n");
    CutWhenGrown cutter(box("mail.bag"), 5, box("big.bin"));
    const testing_support::RunResult r = run_checked({tool_fixture::packsack(), "info", "list.txt", "mail.bag"});
    ASSERT_TRUE(cutter.stop()) << "packsack was done before the file was cut: " << r.output;
    EXPECT_EQ(r.output, "Packsack error: file 'big.bin' shrank while it was read...\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(box("mail.bag")), "OLD\r\n");
    EXPECT_EQ(read_file(box("packsack.log")), "OLD\r\n");
}

TEST_F(ShrinkingFiles, AMailbagStopsTheRunAsAnEndOfFileWould)
{
    // 32 MB of data lines; the envelope file is written once the envelope
    // section has been read.
    std::string bag = dos_lines({"<START OF BAG>", "INFO", "<START OF ENVELOPES>", "TO: X",
                                 "<START OF FILES>", "<FILE/BIN:big.bin>", "<RECORD=TYPE2>"});
    const std::string line = std::string(64, '0') + "\r\n";
    bag.reserve(bag.size() + 500000 * line.size() + 32);
    for (int i = 0; i < 500000; ++i)
        bag += line;
    bag += dos_lines({"|", "<END OF BAG>"});
    write_file(box("mail.bag"), bag);
    CutWhenGrown cutter(box("env.txt"), 0, box("mail.bag"));
    const testing_support::RunResult r = run_checked({tool_fixture::opensack(), "mail.bag", "env.txt"});
    ASSERT_TRUE(cutter.stop()) << "opensack was done before the mailbag was cut: " << r.output;
    // The cut section is dropped.
    EXPECT_EQ(r.output, "File cut short, not written: big.bin\nDidn't find <END OF BAG>\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(box("env.txt")), "TO: X\r\n");
    EXPECT_FALSE(fs::exists(box("big.bin")));
}

} // namespace
