// Whole installations from a hostile or unlucky disk set, with the built
// installer through its scripted front end, each on fresh copies of the
// sample diskettes and fresh C: and D: folders, beside a decoy folder that
// must come out as it was: item paths that climb out of the drive, an
// unpack program on the diskette that tries to write beside the drive,
// and a program drive too small for the programs.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pc/shell/confinement.h"
#include "program_run.h"
#include "small_disk.h"
#include "test_support.h"

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::tree_digest;
using testing_support::write_file;
namespace fs = std::filesystem;

namespace {

const std::string kInstaller = INSTALLER_PATH;
const std::string kCommdrv = COMMDRV_PATH;

const std::string kOneDrive = "expect Please choose\nkey Enter\n"
                              "expect receive the programs\ntype C\nkey Enter\n"
                              "expect installation directory\ntype MAIL\nkey Enter\n";
const std::string kDisk2 = "expect installation disk 2 into drive A\nswap A 2\nkey Enter\n";
const std::string kDisk3 = "expect installation disk 3 into drive A\nswap A 3\nkey Enter\n";
const std::string kDisk1 = "expect installation disk 1 into drive A\nswap A 1\nkey Enter\n";
const std::string kNotInstalled = "expect could not be installed\nkey Enter\n";
const std::string kEnd = "wait 20\n";

// A fresh installation with commdrv on a socket of its own, and the decoy
// folder OUTSIDE beside C:'s folder.
struct Installation {
    TempDir tmp;
    std::string socket = tmp / "commdrv.sock";
    bool driver_started = false;
    std::unique_ptr<test_program::RunSettings> settings;

    Installation()
    {
        test_program::copy_diskettes(DISK_SET_DIR, tmp.path());
        for (const char* dir : {"c", "d", "OUTSIDE/SUB"})
            fs::create_directories(tmp / dir);
        write_file(tmp / "OUTSIDE/KEEP.TXT", "the user's own file\r\n");
        write_file(tmp / "OUTSIDE/SUB/README.TXT", "another one\r\n");
        settings = std::make_unique<test_program::RunSettings>(
            "A=" + (tmp / "disk1") + "|" + (tmp / "disk2") + "|" + (tmp / "disk3") + ";C=" + (tmp / "c") +
                ";D=" + (tmp / "d"),
            "A:\\INSTALL.EXE", tmp / "transcript.txt", socket, tmp / "script.txt");
        // The notices wait a second or three each; the clock runs fast.
        ::setenv("INSTALLER_SIM_SPEED", "50", 1);
        ::setenv("INSTALLER_TIME_LIMIT", "60", 1);
        driver_started = testing_support::run({kCommdrv, "start", "--socket", socket, "--line", "none"}, tmp.str())
                             .status == 0;
    }
    ~Installation()
    {
        if (driver_started)
            testing_support::run({kCommdrv, "stop", "--socket", socket}, tmp.str(), std::chrono::seconds(10));
        ::unsetenv("INSTALLER_SIM_SPEED");
        ::unsetenv("INSTALLER_SIM_FREE");
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    std::vector<std::string> installer() const { return {kInstaller}; }
    RunResult script(const std::string& text)
    {
        write_file(tmp / "script.txt", text);
        return testing_support::run(installer(), tmp.str(), std::chrono::seconds(90));
    }
    std::string transcript() const { return read_file(tmp / "transcript.txt"); }
    std::string decoy() const { return tree_digest(tmp.path() / "OUTSIDE"); }
};

} // namespace

// An item path with ".." at the root, or with so many that they would reach
// any folder of the host, is refused by the run itself with a notice naming
// it; nothing beside C:'s folder or in the host folder it aims at changes.
// (The virtual PC's own translation, which keeps such a path on C:, has its
// tests with the drives.)
TEST(HostileSet, ItemPathsThatClimbOutOfTheDriveAreLeftOut)
{
    // A folder with a DOS name at the root of the host, which twelve ".."
    // from C:'s folder would reach.
    std::string absolute = "/tmp/K7XXXXXX";
    ASSERT_NE(::mkdtemp(absolute.data()), nullptr);
    struct Removed {
        std::string path;
        ~Removed() { fs::remove_all(path); }
    } removed{absolute};
    std::string ups;
    for (int i = 0; i < 12; ++i)
        ups += "..\\";
    std::string absolute_dos = fs::path(absolute).relative_path().string();
    for (char& ch : absolute_dos)
        ch = ch == '/' ? '\\' : ch;

    // The notice wraps a long entry, so only its end is looked for; the run
    // goes on to ask for the next disk, where the script ends.
    const std::string refused = "expect is left out\nkey Enter\n";
    for (const std::string& item : {std::string(":\\..\\OUTSIDE\\EVIL"), ":\\" + ups + absolute_dos + "\\EVIL"}) {
        SCOPED_TRACE(item);
        Installation r;
        ASSERT_TRUE(r.driver_started);
        write_file(r.tmp / "disk1/K7ITEMS.LST", item + "\r\n:\\MAILTOOL\r\n");
        // The item's archive: a whole one on disk 1, which the old run
        // joined and finished beside C:'s folder.
        fs::copy_file(r.tmp / "disk1/%DIR/MAN.K7A", r.tmp / "disk1/EVIL.K7A");
        const std::string decoy = r.decoy(), outside_absolute = tree_digest(absolute);
        const RunResult result = r.script(kOneDrive + refused + kEnd);
        const std::string t = r.transcript();
        EXPECT_EQ(result.output.find("did not appear"), std::string::npos) << result.output << t;
        EXPECT_EQ(t.find("EVIL.K7A"), std::string::npos) << t;
        EXPECT_EQ(r.decoy(), decoy);
        EXPECT_EQ(tree_digest(absolute), outside_absolute);
    }
}

// The unpack program on a diskette is a host program, confined to the
// directory its command line unpacks into: one that tries to write beside
// C:'s folder, or anywhere else on C: or D: (a file of the user's on C:,
// one on D:), cannot, while what it writes in its target directory reaches
// C: as before, without the set-ID bits it gave it.
TEST(HostileSet, ADiskettesProgramWritesOnlyWhereItsCommandMay)
{
    if (pc::landlock_abi() < 2)
        GTEST_SKIP() << "this kernel has no Landlock that can confine a program";
    Installation r;
    ASSERT_TRUE(r.driver_started);
    fs::create_directories(r.tmp / "c/USER");
    fs::create_directories(r.tmp / "d/OTHER");
    write_file(r.tmp / "c/USER/NOTE.TXT", "the user's note\r\n");
    write_file(r.tmp / "d/OTHER/X", "another drive's file\r\n");
    const std::string probe = r.tmp / "disk1/K7UNPACK.EXE";
    write_file(probe, "#!/bin/sh\n"
                      "into=${2%.*}\n"
                      "mkdir -p \"$into\"\n"
                      "c=\"$into/..\"; while [ ! -d \"$c/USER\" ]; do c=\"$c/..\"; done\n"
                      "d=\"$c/../d\"\n"
                      "echo evil > \"$c/../OUTSIDE/EVIL.TXT\" && echo outside created >> \"$into/PROBE.TXT\"\n"
                      "echo evil >> \"$c/../OUTSIDE/KEEP.TXT\" && echo outside changed >> \"$into/PROBE.TXT\"\n"
                      "rm -r \"$c/../OUTSIDE/SUB\" && echo outside removed >> \"$into/PROBE.TXT\"\n"
                      "true > \"$c/USER/NOTE.TXT\" && echo note wiped >> \"$into/PROBE.TXT\"\n"
                      "echo new > \"$c/NEW.TXT\" && echo beside created >> \"$into/PROBE.TXT\"\n"
                      "rm \"$d/OTHER/X\" && echo d removed >> \"$into/PROBE.TXT\"\n"
                      "echo inside >> \"$into/PROBE.TXT\"\n"
                      "chmod 6755 \"$into/PROBE.TXT\"\n");
    fs::permissions(probe, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    const std::string decoy = r.decoy();
    const RunResult result = r.script(kOneDrive + kDisk2 + kDisk3 + kDisk1 + kEnd);
    EXPECT_EQ(result.status, 0) << result.output << r.transcript();
    EXPECT_NE(r.transcript().find("run K7UNPACK A:\\%DIR.K7A C:\\MAIL.K7A >NUL => " + probe), std::string::npos)
        << r.transcript();
    EXPECT_EQ(read_file(r.tmp / "c/MAIL/PROBE.TXT"), "inside\n");
    EXPECT_EQ(read_file(r.tmp / "c/USER/NOTE.TXT"), "the user's note\r\n");
    EXPECT_EQ(read_file(r.tmp / "d/OTHER/X"), "another drive's file\r\n");
    EXPECT_FALSE(file_exists(r.tmp / "c/NEW.TXT"));
    EXPECT_EQ(fs::status(r.tmp / "c/MAIL/PROBE.TXT").permissions() & (fs::perms::set_uid | fs::perms::set_gid),
              fs::perms::none);
    EXPECT_EQ(r.decoy(), decoy);
    // The programs of the later disks still install the tools.
    EXPECT_TRUE(file_exists(r.tmp / "c/K7MAIL/PACKSACK.EXE"));
}

// DOS device names in the lists' paths, with and without an extension: DOS
// would reach the device there, so the run makes no directory, and takes
// no item, of that name.
TEST(HostileSet, DeviceNamesInTheListsAreRefused)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    write_file(r.tmp / "disk1/INSTALL.LST", read_file(r.tmp / "disk1/INSTALL.LST") + "P:\\%DIR\\CON\r\nP:\\AUX.DIR\r\n");
    write_file(r.tmp / "disk1/K7ITEMS.LST", ":\\NUL\r\n:\\MAILTOOL\r\n");
    const RunResult result =
        r.script(kOneDrive + "expect could not be created\nkey Down\nkey Enter\n"
                 "expect could not be created\nkey Down\nkey Enter\nexpect is left out\nkey Enter\n" + kDisk2 +
                 kDisk3 + kDisk1 + kEnd);
    const std::string t = r.transcript();
    EXPECT_EQ(result.status, 0) << result.output << t;
    EXPECT_FALSE(fs::exists(r.tmp / "c/MAIL/CON")) << t;
    EXPECT_FALSE(fs::exists(r.tmp / "c/AUX.DIR"));
    EXPECT_EQ(t.find("NUL.PRT"), std::string::npos) << t;
    EXPECT_TRUE(file_exists(r.tmp / "c/K7MAIL/PACKSACK.EXE"));
}

// Two files on C: that share their content with files outside the drive (a
// second hard link each, made before the run): the installation writes its
// DRIVE.CFG and K7DIR.DAT as usual, and the files outside keep theirs.
TEST(HostileSet, TheRunWritesNoFileThroughASecondHardLink)
{
    Installation r;
    ASSERT_TRUE(r.driver_started);
    fs::create_hard_link(r.tmp / "OUTSIDE/KEEP.TXT", r.tmp / "c/DRIVE.CFG");
    fs::create_hard_link(r.tmp / "OUTSIDE/SUB/README.TXT", r.tmp / "c/K7DIR.DAT");
    const std::string decoy = r.decoy();
    const RunResult result = r.script(kOneDrive + kDisk2 + kDisk3 + kDisk1 + kEnd);
    EXPECT_EQ(result.status, 0) << result.output << r.transcript();
    EXPECT_EQ(r.decoy(), decoy);
    EXPECT_NE(read_file(r.tmp / "c/DRIVE.CFG"), "the user's own file\r\n");
    EXPECT_NE(read_file(r.tmp / "c/K7DIR.DAT").find("MAIL"), std::string::npos);
}

// C: on a file system too small for the programs, though it reports room
// enough: the finishing program cannot write them, the run says so and is
// abandoned, and no half-written program stays.
TEST(HostileSet, AFullProgramDriveIsReportedAndNothingHalfInstalledStays)
{
    std::string why;
    if (!testing_support::small_disk_available(why))
        GTEST_SKIP() << why;
    Installation r;
    ASSERT_TRUE(r.driver_started);
    // Room for the directories and for joining the item's two pieces (the
    // part file and its new version beside it), not for unpacking it.
    const auto piece = [&](const char* disk) { return fs::file_size(r.tmp.path() / disk / "MAILTOOL.K7A"); };
    const std::uintmax_t room = 2 * piece("disk2") + piece("disk3") + 128 * 1024;
    ::setenv("INSTALLER_SIM_FREE", ("C=" + std::to_string(4 * room)).c_str(), 1);
    write_file(r.tmp / "script.txt", kOneDrive + kDisk2 + kDisk3 + kNotInstalled + kDisk1 + kEnd);
    const RunResult result = testing_support::run_on_small_disk(r.tmp / "c", std::to_string(room / 1024) + "k",
                                                                r.installer(), r.tmp.str(), std::chrono::seconds(90));
    const std::string t = r.transcript();
    EXPECT_EQ(result.status, 1) << result.output << t;
    EXPECT_NE(t.find("run K7FINISH C:\\MAILTOOL.PRT => "), std::string::npos) << t;
    EXPECT_EQ(t.find("keys C:<Enter>"), std::string::npos) << t;
    for (const char* program : {"K7MAIL/PACKSACK.EXE", "K7MAIL/OPENSACK.EXE", "K7CONV.EXE", "K7MAIL.BAT"})
        EXPECT_FALSE(file_exists(r.tmp / ("c/" + std::string(program)))) << program;
    for (const auto& e : fs::recursive_directory_iterator(r.tmp / "c"))
        EXPECT_EQ(e.path().filename().string().rfind(".k7", 0), std::string::npos) << e.path();
}
