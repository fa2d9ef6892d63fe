// Diskettes as a real drive treats them: handles that outlive a disk change,
// write-protected disks, choosing the disk in a drive, the script's swap
// command, and free space as clusters.
#include "pc_fixture.h"

#include "pc/machine/regs.h"
#include "pc/frontend/script.h"
#include "pc/machine/settings.h"
#include "pc/toolbox.h"

#include <gtest/gtest.h>

using pc::Error;
using testing_support::write_file;

namespace {

// The program's own critical-error handler: notes each call and answers
// with what `answer` gives back.
struct CriticalHandler {
    // A critical error as the handler sees it: AL holds the drive, 0 for A:, DI the error code,
    // and bit 0 of AH is set for a write.
    struct Call {
        int drive, code;
        bool writing;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    // DOS takes the answer from AL: 1 retries, 2 aborts the program and 3 fails the call. Fail is
    // the default, so a test that sets no answer gets the error back from its DOS call.
    std::function<int()> answer = [] { return 3; };

    // The installed callback holds this object's address, so the object must stay where it is for
    // as long as the machine can raise critical errors. Pointing vector 24h at the callback is
    // what makes it the handler.
    explicit CriticalHandler(pc::Pc& pc)
    {
        pc::FarPtr at{0x3000, 0};
        pc.interrupts().install(at, [this](pc::Regs& r) {
            calls.push_back({r.al(), r.di, (r.ah() & 1) != 0});
            r.set_al(static_cast<std::uint8_t>(answer()));
        });
        pc.interrupts().set_vector(0x24, at);
    }
};

// Cuts the buffer to the bytes that were read, so a read that fails with a count of 0 gives an
// empty string and a short read gives just what was left.
std::string read_text(pc::Dos& dos, std::uint16_t handle, std::size_t count, Error* error = nullptr)
{
    std::vector<std::uint8_t> buf(count);
    auto got = dos.read(handle, buf);
    if (error)
        *error = got.error;
    return std::string(buf.begin(), buf.begin() + got.value);
}

} // namespace

// Both disks have a DATA.TXT, so a handle reopened by name would read the wrong file without an
// error. The first read takes 11 bytes and leaves the handle at the start of the second half.
TEST(DiskChange, AHandleOnTheOldDiskRaisesInvalidDiskChangeUntilTheDiskIsBack)
{
    pc_test::Machine m;
    write_file(m.disk(1) + "/DATA.TXT", "first half|second half");
    write_file(m.disk(2) + "/DATA.TXT", "the other disk's file");
    pc::Dos& dos = m.dos();
    CriticalHandler handler(*m.pc);
    auto h = dos.open("A:\\DATA.TXT", pc::open_mode::kRead);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(read_text(dos, h.value, 11), "first half|");

    // Another disk, then none: the handle reads neither.
    for (int disk : {2, 0}) {
        ASSERT_TRUE(m.pc->insert_disk('A', disk));
        Error e = Error::none;
        EXPECT_EQ(read_text(dos, h.value, 6, &e), "") << disk;
        // The call itself gives the general access denied, while last_error() keeps the real
        // cause.
        EXPECT_EQ(e, Error::access_denied) << disk;
        EXPECT_EQ(dos.last_error(), Error::invalid_disk_change) << disk;
    }
    // One critical error for each of the two reads: drive 0, code 0Fh, not writing. The code is
    // the DOS error less 19, and invalid disk change is error 34.
    EXPECT_EQ(handler.calls, (std::vector<CriticalHandler::Call>{{0, 0x0F, false}, {0, 0x0F, false}}));

    // The handler has the right disk put back and retries: reading goes on
    // where it stopped.
    handler.calls.clear();
    // The disk goes back in while the handler runs, so the retry that its 1 asks for finds disk 1
    // again. The read wants 100 bytes and gets the 11 that are left, and a single call shows that
    // the first retry succeeded.
    handler.answer = [&] {
        m.pc->insert_disk('A', 1);
        return 1;
    };
    EXPECT_EQ(read_text(dos, h.value, 100), "second half");
    EXPECT_EQ(dos.last_error(), Error::none);
    EXPECT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(dos.close(h.value), Error::none);
}

TEST(DiskChange, WritesRaiseItTooAndTheRegisterInterfaceGivesDosCodes)
{
    pc_test::Machine m;
    pc::Dos& dos = m.dos();
    CriticalHandler handler(*m.pc);
    auto h = dos.create("A:\\OUT.TXT");
    ASSERT_TRUE(h.ok());
    // swap_disk() goes on to the next disk, here from 1 to 2. The handle belongs to disk 1, so the
    // write must fail and must not make an OUT.TXT on disk 2.
    m.pc->swap_disk('A');
    EXPECT_EQ(dos.write(h.value, "lost").error, Error::access_denied);
    EXPECT_EQ(handler.calls, (std::vector<CriticalHandler::Call>{{0, 0x0F, true}}));
    EXPECT_FALSE(std::filesystem::exists(m.disk(2) + "/OUT.TXT"));

    // Function 3Fh: carry and AX = 5; function 59h names the cause.
    pc::Regs r;
    // BX holds the handle, CX the count and DS:DX the buffer. The handler still answers 3, so the
    // read fails.
    r.ax = 0x3F00;
    r.bx = h.value;
    r.cx = 4;
    r.ds = 0x3100;
    r.dx = 0;
    m.pc->intr(0x21, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
    r.ax = 0x5900;
    m.pc->intr(0x21, r);
    EXPECT_EQ(r.ax, 34);

    // Abort ends the program and says why.
    handler.answer = [] { return 2; };
    // An abort leaves the DOS call as an exception, so the line after the write is reached only if
    // the program was not ended.
    try {
        dos.write(h.value, "x");
        FAIL() << "abort must end the program";
    } catch (const pc::ProgramExit& end) {
        EXPECT_EQ(end.kind, pc::ProgramExit::Kind::critical_abort);
        EXPECT_EQ(end.message, "invalid disk change writing drive A: aborted");
    }
}

TEST(DiskChange, TheLineReaderStopsAtADiskChange)
{
    pc_test::Machine m;
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    // Both disks hold the same 2000 lines, about 20 KB, so a reader that carried on from the new
    // disk would deliver the full count and give itself away.
    write_file(m.disk(1) + "/LIST.TXT", text);
    write_file(m.disk(2) + "/LIST.TXT", text);
    pc::Toolbox tb(*m.pc);
    CriticalHandler handler(*m.pc);
    ASSERT_EQ(tb.open_lines("A:\\LIST.TXT"), 0);
    EXPECT_EQ(tb.next_line(), "line 0");
    m.pc->swap_disk('A');
    // What was read before the change still comes; then the text ends
    // with the error, not with the same-named file of the new disk.
    int lines = 1;
    while (tb.next_line())
        ++lines;
    // The count began at 1 for the line read before the swap. How many more come depends on what
    // the reader had already taken in, so the check asks only that the list was cut short.
    EXPECT_LT(lines, 2000);
    EXPECT_EQ(tb.last_error(), 5);
    EXPECT_EQ(m.dos().last_error(), Error::invalid_disk_change);
    EXPECT_FALSE(handler.calls.empty());
}

TEST(DiskChange, ChoosingTheDiskInADrive)
{
    pc::Config config;
    // This machine only lends its folders to the one under test. It is declared first and so
    // outlives it.
    pc_test::Machine probe;
    std::filesystem::create_directories(probe.disk(3));
    write_file(probe.disk(3) + "/DISK3.TAG", "");
    // A bar parts the disks of one drive and a semicolon parts the drives, so A: has three disks
    // and B: has one.
    config.drives = pc::parse_drive_map("A=" + probe.disk(1) + "|" + probe.disk(2) + "|" + probe.disk(3) +
                                        ";B=" + probe.disk(1) + ";C=" + probe.c());
    pc_test::Machine m(config);
    pc::Dos& dos = m.dos();
    ASSERT_EQ(dos.change_dir("A:\\"), Error::none);
    struct Case {
        char drive;
        int disk;
        // The text that insert_disk() returns, or nullopt for a refusal: A: has no disk 4, C:
        // takes no disks and Q: is no drive.
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {'A', 3, "A: disk3"}, {'A', 3, "A: disk3"}, {'B', 0, "B: no disk"}, {'B', 1, "B: disk1"},
        {'A', 0, "A: no disk"}, {'A', 4, std::nullopt}, {'C', 1, std::nullopt}, {'Q', 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.pc->insert_disk(c.drive, c.disk), c.shown) << c.drive << c.disk;
    // Accepted changes are logged, even the second one to the disk already in the drive, and the
    // three refusals leave no line.
    EXPECT_EQ(m.pc->transcript().lines(), (std::vector<std::string>{"swap A: disk3", "swap A: disk3", "swap B: no disk",
                                                                     "swap B: disk1", "swap A: no disk"}));
    m.pc->insert_disk('A', 3);
    pc::FindState state;
    EXPECT_EQ(dos.find_first("A:\\*.TAG", 0, state).value.name, "DISK3.TAG");
    EXPECT_EQ(m.pc->swap_disk('A'), "A: no disk"); // the next after the last: none
}

TEST(DiskChange, TheScriptSwapCommandTakesADiskNumberAFolderNameOrNone)
{
    // In the first script a bare swap steps from no disk to disk 1. Its fifth line is well formed
    // but names a disk that the drive does not have, which shows only when the line runs; the
    // message then gives the line's number.
    struct Case {
        const char* script;
        std::string end;
        std::vector<std::string> swaps;
    } cases[] = {
        {"swap A 2\nswap a none\nswap A\nswap A 2\nswap A 3\n", "script line 5: drive A: has no disk 3",
         {"swap A: disk2", "swap A: no disk", "swap A: disk1", "swap A: disk2"}},
        // A folder's name, in its own case or another.
        {"swap A disk2\nswap A DISK1\nswap A disk3\n", "script line 3: drive A: has no disk in a folder called disk3",
         {"swap A: disk2", "swap A: disk1"}},
    };
    for (const auto& c : cases) {
        pc_test::Machine m;
        pc::ScriptFrontEnd front(pc::parse_script(c.script), std::chrono::seconds(10));
        m.pc->set_front_end(&front);
        try {
            // One poll carries the script through to the failing line, so the exception is
            // expected from this call.
            m.pc->poll();
            ADD_FAILURE() << "a disk the drive does not have must end the run";
        } catch (const pc::ProgramExit& end) {
            EXPECT_EQ(end.kind, pc::ProgramExit::Kind::front_end);
            EXPECT_EQ(end.message, c.end);
        }
        EXPECT_EQ(m.pc->transcript().lines(), c.swaps) << c.script;
        // front is declared after m and so is destroyed before it. The machine must not be left
        // with a pointer to it.
        m.pc->set_front_end(nullptr);
    }
    // These are refused by the parser, before a machine is involved: C as the drive, 0 where the
    // word none is wanted, a missing drive and words left over.
    for (const char* bad : {"swap C", "swap A 0", "swap", "swap A 2 3", "swap A disk2 now"})
        EXPECT_THROW(pc::parse_script(bad), pc::ScriptError) << bad;
}

TEST(WriteProtect, ADisketteMarkedReadOnlyAnswersWritesWithTheCriticalError)
{
    pc::Config config;
    config.read_only = {'A', 'D'};
    pc_test::Machine m(config);
    write_file(m.disk(1) + "/OLD.TXT", "old");
    pc::Dos& dos = m.dos();
    CriticalHandler handler(*m.pc);

    auto opened = dos.open("A:\\OLD.TXT", pc::open_mode::kReadWrite); // opens as DOS lets it
    ASSERT_TRUE(opened.ok());
    struct Case {
        const char* what;
        std::function<Error()> call;
    };
    const Case cases[] = {
        {"create", [&] { return dos.create("A:\\NEW.TXT").error; }},
        {"create new", [&] { return dos.create_new("A:\\NEW.TXT").error; }},
        {"write", [&] { return dos.write(opened.value, "new").error; }},
        {"remove", [&] { return dos.remove("A:\\OLD.TXT"); }},
        {"rename", [&] { return dos.rename("A:\\OLD.TXT", "A:\\NEW.TXT"); }},
        {"make a directory", [&] { return dos.make_dir("A:\\SUB"); }},
        {"set attributes", [&] { return dos.set_attributes("A:\\OLD.TXT", pc::attr::kHidden); }},
    };
    for (const auto& c : cases) {
        handler.calls.clear();
        // Unlike a disk change, which the caller sees as access denied, write protect comes back
        // as itself from all seven calls.
        EXPECT_EQ(c.call(), Error::write_protect) << c.what;
        EXPECT_EQ(dos.last_error(), Error::write_protect) << c.what;
        // Code 0 is write protect, DOS error 19 less 19. The write bit is set for directory
        // changes such as rename too, not just for data.
        EXPECT_EQ(handler.calls, (std::vector<CriticalHandler::Call>{{0, 0x00, true}})) << c.what;
    }
    EXPECT_EQ(testing_support::read_file(m.disk(1) + "/OLD.TXT"), "old");
    EXPECT_EQ(read_text(dos, opened.value, 10), "old"); // reading is fine

    // A hard drive marked read-only refuses without a critical error.
    handler.calls.clear();
    EXPECT_EQ(dos.create("D:\\NEW.TXT").error, Error::access_denied);
    EXPECT_EQ(dos.make_dir("D:\\SUB"), Error::access_denied);
    EXPECT_TRUE(handler.calls.empty());

    // The user slides the tab back and answers retry: the write goes through.
    handler.answer = [&] {
        // Clearing the flag inside the handler lets the retry succeed, so only one critical error
        // is raised.
        m.pc->drives().find('A')->read_only = false;
        return 1;
    };
    auto made = dos.create("A:\\NEW.TXT");
    EXPECT_TRUE(made.ok());
    EXPECT_EQ(handler.calls.size(), 1u);
}

// Free space is counted in clusters, so bytes are rounded down: 820000 / 512 is about 1601.6, and
// 1601 clusters give 819712. If the count would pass 65524 the clusters grow: 40000000 / 512 is
// 78125, so clusters of 1024 are used, and 39062 of them give 39999488.
TEST(FreeSpace, TheSettingTakesBytesOrClustersAndIsReportedExactly)
{
    struct Case {
        const char* setting;
        std::uint32_t bytes;
    };
    const Case cases[] = {
        {"C=819712", 819712},   // whole clusters: exactly as given
        {"C=820000", 819712},   // rounded down to whole 512-byte clusters
        {"C=1602c", 820224},    // in clusters
        {"C=0", 0},
        {"C=0c", 0},
        {"C=1600C;A=10c", 819200},
        {"C=40000000", 39999488}, // past 65524 clusters of 512 bytes, clusters of 1024
    };
    for (const auto& c : cases) {
        // The settings are read through a lookup function, so the test need not touch the real
        // environment. Null means that a name is not set.
        auto config = pc::read_settings("test", [&](const char* name) -> const char* {
            return std::string(name) == "INSTALLER_SIM_FREE" ? c.setting : nullptr;
        });
        config.drives.clear(); // the machine's own folders
        pc_test::Machine m(config);
        // DOS counts drives from 1 for A:, so 3 is C:. The Toolbox takes the letter and must give
        // the same number.
        auto space = m.dos().free_space(3);
        ASSERT_TRUE(space.ok()) << c.setting;
        EXPECT_EQ(space.value.free_bytes(), c.bytes) << c.setting;
        EXPECT_EQ(pc::Toolbox(*m.pc).free_space('C'), c.bytes) << c.setting;
    }
    // Bad settings are refused rather than rounded or cut: an unknown suffix, no digits, a
    // negative number, numbers too large and a drive without a value.
    for (const char* bad : {"C=12x", "C=c", "C=-5", "C=99999999999", "C=5000000c", "C"}) {
        EXPECT_THROW(pc::read_settings("test", [&](const char* name) -> const char* {
            return std::string(name) == "INSTALLER_SIM_FREE" ? bad : nullptr;
        }), pc::SettingsError) << bad;
    }
}
