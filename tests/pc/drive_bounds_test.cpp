// No DOS path leaves its drive: ".." at the root stays at the root, for
// names that exist and for ones that do not yet, in DOS's own services and
// in the host paths the command interpreter hands to programs; symbolic
// links in a drive's folder that lead out of it are not seen, and nothing
// is created or written through them.
#include "pc_fixture.h"

#include "pc/shell/command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using pc::Error;
using testing_support::read_file;
using testing_support::write_file;

namespace fs = std::filesystem;

namespace {

namespace om = pc::open_mode;

// A machine whose C: folder lies one level below the test's folder, with a
// decoy folder beside it that nothing may touch.
struct Bounded : pc_test::Machine {
    std::string outside() const { return tmp / "OUTSIDE"; }
    Bounded()
    {
        fs::create_directories(outside());
        write_file(outside() + "/KEEP.TXT", "decoy");
        fs::create_directories(c() + "/SUB");
    }
    std::string decoy() const { return testing_support::tree_digest(outside()); }
};

std::string ups(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "..\\";
    return s;
}

} // namespace

TEST(DriveBounds, DotDotAtTheRootStaysAtTheRoot)
{
    Bounded m;
    const std::string before = m.decoy();
    pc::CommandInterpreter& cmd = m.pc->command();
    const struct {
        std::string dos;
        std::string host;
    } cases[] = {
        {"C:\\..\\OUTSIDE\\EVIL.PRT", m.c() + "/OUTSIDE/EVIL.PRT"},
        {"C:\\" + ups(12) + "TMP\\EVIL", m.c() + "/TMP/EVIL"},
        {"C:\\SUB\\..\\..\\..\\X.TXT", m.c() + "/X.TXT"},
        {"C:\\NEW\\..\\..\\SUB\\Y.TXT", m.c() + "/SUB/Y.TXT"},
        {"C:..\\OUTSIDE\\KEEP.TXT", m.c() + "/OUTSIDE/KEEP.TXT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cmd.host_path(c.dos).value_or("none").string(), c.host) << c.dos;
    EXPECT_EQ(cmd.translate_argument("C:\\..\\..\\OUTSIDE\\"), m.c() + "/OUTSIDE/");

    pc::Dos& dos = m.dos();
    EXPECT_EQ(dos.change_dir("C:\\.."), Error::none);
    EXPECT_EQ(dos.current_dir(3).value, "");
    auto h = dos.create("C:\\..\\..\\KEEP.TXT");
    ASSERT_TRUE(h.ok());
    dos.close(h.value);
    EXPECT_TRUE(fs::exists(m.c() + "/KEEP.TXT"));
    EXPECT_EQ(dos.make_dir("\\..\\OUTSIDE"), Error::none);
    EXPECT_TRUE(fs::is_directory(m.c() + "/OUTSIDE"));
    // A program's redirection and its arguments stay on the drive too.
    EXPECT_EQ(cmd.run("echo x >C:\\..\\OUTSIDE\\KEEP.TXT"), 0);
    EXPECT_EQ(cmd.run("cp C:\\..\\..\\SUB\\..\\KEEP.TXT C:\\" + ups(3) + "OUTSIDE\\COPY.TXT"), 0);
    EXPECT_TRUE(fs::exists(m.c() + "/OUTSIDE/COPY.TXT"));
    EXPECT_EQ(m.decoy(), before);
}

TEST(DriveBounds, LinksLeadingOutOfTheDriveAreNeitherSeenNorWrittenThrough)
{
    Bounded m;
    fs::create_symlink(m.outside(), m.c() + "/OUTDIR");
    fs::create_symlink(m.outside() + "/KEEP.TXT", m.c() + "/OUTFILE.TXT");
    fs::create_symlink(m.outside() + "/NEW.TXT", m.c() + "/DANGLE.TXT");
    fs::create_symlink(m.outside() + "/NEWDIR", m.c() + "/DANGLE");
    // Links that stay on the drive are ordinary names.
    write_file(m.c() + "/SUB/IN.TXT", "inside");
    fs::create_symlink(m.c() + "/SUB", m.c() + "/INDIR");
    fs::create_symlink("SUB/IN.TXT", m.c() + "/INFILE.TXT");
    const std::string before = m.decoy();
    pc::Dos& dos = m.dos();
    pc::CommandInterpreter& cmd = m.pc->command();

    pc::FindState state;
    std::vector<std::string> seen;
    for (auto f = dos.find_first("C:\\*.*", pc::attr::kDirectory, state); f.ok(); f = dos.find_next(state))
        seen.push_back(f.value.name);
    EXPECT_EQ(seen, (std::vector<std::string>{"INDIR", "INFILE.TXT", "SUB"}));

    const struct {
        const char* what;
        Error got;
        Error expected;
    } refused[] = {
        {"open through a file link", dos.open("C:\\OUTFILE.TXT", om::kReadWrite).error, Error::access_denied},
        {"create over a file link", dos.create("C:\\OUTFILE.TXT").error, Error::access_denied},
        {"create through a dangling link", dos.create("C:\\DANGLE.TXT").error, Error::access_denied},
        {"create in a linked folder", dos.create("C:\\OUTDIR\\NEW.TXT").error, Error::path_not_found},
        {"make a folder at a dangling link", dos.make_dir("C:\\DANGLE"), Error::access_denied},
        {"change into a linked folder", dos.change_dir("C:\\OUTDIR"), Error::access_denied},
        {"rename onto a link", dos.rename("C:\\SUB\\IN.TXT", "C:\\SUB\\..\\DANGLE.TXT"), Error::access_denied},
    };
    for (const auto& r : refused)
        EXPECT_EQ(r.got, r.expected) << r.what;
    // The command interpreter names no host path through them either: the
    // program gets the word as typed, and a redirection finds no file.
    for (const char* word : {"C:\\OUTFILE.TXT", "C:\\DANGLE.TXT", "C:\\OUTDIR\\NEW\\X.TXT", "C:\\DANGLE\\X"})
        EXPECT_FALSE(cmd.host_path(word)) << word;
    cmd.run("echo x >C:\\DANGLE.TXT");
    EXPECT_NE(cmd.run("true >C:\\OUTDIR\\NEW.TXT"), 0);
    EXPECT_EQ(m.decoy(), before);
    EXPECT_FALSE(fs::exists(m.outside() + "/NEW.TXT"));

    auto h = dos.open("C:\\INDIR\\IN.TXT", om::kRead);
    EXPECT_TRUE(h.ok());
    auto w = dos.create("C:\\INFILE.TXT");
    ASSERT_TRUE(w.ok());
    dos.write(w.value, std::string("new"));
    dos.close(w.value);
    EXPECT_EQ(read_file(m.c() + "/SUB/IN.TXT"), "new");
}

// A file of the drive that shares its content with a name outside (a second
// hard link): DOS's create and a write through open change the drive's
// file, and the outside name keeps what it held. A link swapped in for a
// file name again and again while DOS writes it never leads a write out.
TEST(DriveBounds, NoWriteGoesThroughASecondHardLinkOrALinkSwappedIn)
{
    Bounded m;
    write_file(m.outside() + "/OTHER.TXT", "another decoy");
    fs::create_hard_link(m.outside() + "/KEEP.TXT", m.c() + "/DRIVE.CFG");
    fs::create_hard_link(m.outside() + "/OTHER.TXT", m.c() + "/K7DIR.DAT");
    const std::string before = m.decoy();
    pc::Dos& dos = m.dos();
    auto created = dos.create("C:\\DRIVE.CFG");
    ASSERT_TRUE(created.ok());
    dos.write(created.value, std::string("new config"));
    dos.close(created.value);
    auto opened = dos.open("C:\\K7DIR.DAT", om::kReadWrite);
    ASSERT_TRUE(opened.ok());
    dos.seek(opened.value, 0, pc::Seek::end);
    dos.write(opened.value, std::string(" and more"));
    dos.close(opened.value);
    EXPECT_EQ(read_file(m.c() + "/DRIVE.CFG"), "new config");
    EXPECT_EQ(read_file(m.c() + "/K7DIR.DAT"), "another decoy and more");
    EXPECT_EQ(m.decoy(), before);

    // Another process swaps the name with a link to the decoy, over and over.
    fs::create_symlink("../OUTSIDE/KEEP.TXT", m.c() + "/SWAP");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            ::syscall(SYS_renameat2, AT_FDCWD, (m.c() + "/DRIVE.CFG").c_str(), AT_FDCWD, (m.c() + "/SWAP").c_str(),
                      2U /* RENAME_EXCHANGE */);
    });
    for (int i = 0; i < 500; ++i) {
        auto h = dos.create("C:\\DRIVE.CFG");
        if (h.ok()) {
            dos.write(h.value, std::string("raced"));
            dos.close(h.value);
        }
        auto r = dos.rename("C:\\DRIVE.CFG", "C:\\MOVED.CFG");
        if (r == Error::none)
            dos.rename("C:\\MOVED.CFG", "C:\\DRIVE.CFG");
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(m.decoy(), before);
}

// DOS's device names are no names of files or directories on a drive:
// not as a directory to make, nor on the way of a path, nor in the host
// path that a program is handed.
TEST(DriveBounds, DeviceNamesAreNoNamesOnADrive)
{
    Bounded m;
    pc::Dos& dos = m.dos();
    for (const char* name : {"C:\\CON", "C:\\SUB\\NUL.DIR", "C:\\COM3", "C:\\LPT3.TXT", "C:\\AUX"})
        EXPECT_EQ(dos.make_dir(name), Error::access_denied) << name;
    fs::create_directories(m.c() + "/CON");
    write_file(m.c() + "/CON/FILE.TXT", "x");
    EXPECT_FALSE(dos.open("C:\\CON\\FILE.TXT", om::kRead).ok());
    EXPECT_FALSE(dos.create("C:\\PRN\\NEW.TXT").ok());
    pc::CommandInterpreter& cmd = m.pc->command();
    EXPECT_FALSE(cmd.host_path("C:\\MAIL\\CON.K7A").has_value());
    EXPECT_FALSE(cmd.host_path("C:\\COM4\\X").has_value());
    EXPECT_EQ(cmd.host_path("C:\\MAIL\\CONS.K7A").value_or("none").string(), m.c() + "/MAIL/CONS.K7A");
    for (const auto& e : fs::directory_iterator(m.c()))
        EXPECT_TRUE(e.path().filename() == "CON" || e.path().filename() == "SUB") << e.path();
}
