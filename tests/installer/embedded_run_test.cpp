// The built installer without settings of its own: it installs from the
// diskettes it comes with, which stay as they were, onto folders of the
// user's data directory, with a driver of its own that is gone afterwards,
// and its command prompt runs the start program and the round trip; the
// help names those places; a run without a driver says how to start one,
// and one without diskettes where it looked. Last, the whole road as a
// person walks it: the tree installed into a scratch prefix and
// officemail-installer typed alone in a terminal with a scratch home.
#include "installation_fixture.h"
#include "program_run.h"
#include "saved_environment.h"
#include "test_support.h"
#include "tests/pc/tmux_session.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using installation_test::contains;
using installation_test::tree_with_contents;
using testing_support::read_file;
using testing_support::run;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

// The variables a run reads that the test controls: cleared first, and
// put back afterwards.
struct CleanEnvironment {
    test_installer::SavedEnvironment saved {"INSTALLER_DRIVES",     "INSTALLER_START",      "INSTALLER_TRANSCRIPT",
                                            "INSTALLER_SIM_CLOCK",  "INSTALLER_TIME_LIMIT", "INSTALLER_SCRIPT",
                                            "INSTALLER_DRIVER",     "INSTALLER_SIM_SPEED",  "INSTALLER_SIM_READONLY",
                                            "XDG_STATE_HOME",       "XDG_DATA_HOME",        "XDG_RUNTIME_DIR",
                                            "TMPDIR"};
    TempDir tmp;

    CleanEnvironment()
    {
        for (const char* v : {"INSTALLER_DRIVES", "INSTALLER_START", "INSTALLER_TRANSCRIPT", "INSTALLER_SIM_CLOCK",
                              "INSTALLER_TIME_LIMIT", "INSTALLER_SCRIPT", "INSTALLER_DRIVER", "INSTALLER_SIM_SPEED",
                              "INSTALLER_SIM_READONLY", "XDG_RUNTIME_DIR"})
            ::unsetenv(v);
        fs::create_directories(tmp / "tmp");
        // No driver of the user's can answer: the default socket lies in a
        // temporary folder of the test's own.
        ::setenv("TMPDIR", (tmp / "tmp").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (tmp / "state").c_str(), 1);
    }
    // Whether a private folder of a driver of the run's own is left.
    bool driver_folder_left() const
    {
        for (const auto& e : fs::directory_iterator(tmp / "tmp"))
            if (e.path().filename().string().starts_with("officemail-driver-"))
                return true;
        return false;
    }
};

const std::string kDisks = "expect installation disk 2 into drive A\nswap A 2\nkey Enter\n"
                           "expect installation disk 3 into drive A\nswap A 3\nkey Enter\n"
                           "expect installation disk 1 into drive A\nswap A 1\nkey Enter\n";

// The installer copied alone into a folder under the name `name`, with its
// message file: no diskettes and no commdrv beside it.
std::string lone_installer(const TempDir& tmp, const std::string& name = "installer")
{
    fs::create_directories(tmp / "lone");
    fs::copy_file(INSTALLER_PATH, tmp / ("lone/" + name));
    fs::copy_file(fs::path(INSTALLER_PATH).parent_path() / "K7SVCMSG.ENC", tmp / "lone/K7SVCMSG.ENC",
                  fs::copy_options::skip_existing);
    return tmp / ("lone/" + name);
}

} // namespace

TEST(EmbeddedRun, InstallsFromTheShippedDiskettesWithADriverOfItsOwnAndRunsTheRoundTrip)
{
    CleanEnvironment env;
    const auto disks_before = tree_with_contents(DISK_SET_DIR);
    write_file(env.tmp / "script.txt", installation_test::kOneDrive + kDisks +
                                           "expect To send a message round\nexpect C:\\>\n"
                                           "type \\K7MAIL TRIP\nkey Enter\n"
                                           "expect The round trip worked\n"
                                           "dump " + (env.tmp / "trip.txt") + "\n"
                                           "type exit\nkey Enter\n");
    ::setenv("INSTALLER_SCRIPT", (env.tmp / "script.txt").c_str(), 1);
    ::setenv("INSTALLER_TRANSCRIPT", (env.tmp / "transcript.txt").c_str(), 1);
    ::setenv("INSTALLER_SIM_SPEED", "50", 1);
    ::setenv("INSTALLER_TIME_LIMIT", "60", 1);
    const RunResult result = run({INSTALLER_PATH}, env.tmp.str(), std::chrono::seconds(90));
    const std::string t = read_file(env.tmp / "transcript.txt");
    ASSERT_EQ(result.status, 0) << result.output << t;

    const std::string data = env.tmp / "data/officemail";
    EXPECT_TRUE(contains(result.output, "installer: drive C: is the folder " + data + "/c\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "installer: drive D: is the folder " + data + "/d\n")) << result.output;
    EXPECT_TRUE(fs::exists(data + "/c/K7MAIL/PACKSACK.EXE"));
    EXPECT_TRUE(contains(t, "swap A: disk2\n")) << t;
    EXPECT_TRUE(contains(t, "prompt\n")) << t;
    EXPECT_TRUE(contains(t, "run \\K7MAIL TRIP => batch " + data + "/c/K7MAIL.BAT => exit 0\n")) << t;
    EXPECT_TRUE(contains(read_file(env.tmp / "trip.txt"), "Subject: Re:Lunch on Friday")) << read_file(env.tmp / "trip.txt");
    EXPECT_FALSE(contains(result.output, "keys left")) << result.output;
    // The diskettes stay as they came, and the driver is gone.
    EXPECT_TRUE(tree_with_contents(DISK_SET_DIR) == disks_before);
    EXPECT_FALSE(env.driver_folder_left());
}

TEST(EmbeddedRun, TheHelpNamesTheDiskettesTheDrivesAndTheInstalledDocuments)
{
    CleanEnvironment env;
    const RunResult help = run({INSTALLER_PATH, "--help"}, env.tmp.str());
    ASSERT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.output, "\n  " + fs::weakly_canonical(DISK_SET_DIR).string() + "\n")) << help.output;
    EXPECT_TRUE(contains(help.output, "\n  " + (env.tmp / "data/officemail") + "\n")) << help.output;
    EXPECT_TRUE(contains(help.output, "share/doc/officemail/docs/installer.md\n")) << help.output;
    EXPECT_TRUE(contains(help.output, "Ctrl-F4")) << help.output;
    EXPECT_FALSE(contains(help.output, std::string(" docs/"))) << help.output;
    // Asking for help makes nothing.
    EXPECT_FALSE(fs::exists(env.tmp / "data"));
}

// Without a driver the end says how to start one: for the socket that
// INSTALLER_DRIVER names, and when the run's own cannot start.
TEST(EmbeddedRun, WithoutADriverTheEndSaysHowToStartOne)
{
    CleanEnvironment env;
    fs::create_directories(env.tmp / "c");
    ::setenv("INSTALLER_DRIVES", ("C=" + (env.tmp / "c")).c_str(), 1);
    write_file(env.tmp / "script.txt", "wait 100\n");
    ::setenv("INSTALLER_SCRIPT", (env.tmp / "script.txt").c_str(), 1);
    ::setenv("INSTALLER_SIM_SPEED", "50", 1);

    ::setenv("INSTALLER_DRIVER", (env.tmp / "none.sock").c_str(), 1);
    const RunResult named = run({INSTALLER_PATH}, env.tmp.str());
    EXPECT_EQ(named.status, 1) << named.output;
    EXPECT_TRUE(contains(named.output, "start one there with \"commdrv start --socket " + (env.tmp / "none.sock") +
                                           " --line none\", or unset INSTALLER_DRIVER"))
        << named.output;

    ::unsetenv("INSTALLER_DRIVER");
    const std::string lone = lone_installer(env.tmp);
    const RunResult alone = run({lone}, env.tmp.str());
    EXPECT_EQ(alone.status, 1) << alone.output;
    EXPECT_TRUE(contains(alone.output, "none of its own started (commdrv is not beside the program in " +
                                           (env.tmp / "lone/") + ")"))
        << alone.output;
    EXPECT_TRUE(contains(alone.output, "start one with \"commdrv start --line none\", then run installer again"))
        << alone.output;
    // Under the name it was installed by, every line says that name.
    const RunResult installed = run({lone_installer(env.tmp, "officemail-installer")}, env.tmp.str());
    EXPECT_EQ(installed.status, 1) << installed.output;
    EXPECT_TRUE(installed.output.starts_with("officemail-installer: ")) << installed.output;
    EXPECT_FALSE(contains(installed.output, "\ninstaller:")) << installed.output;
    EXPECT_TRUE(contains(installed.output, "\nofficemail-installer: no resident driver answers and none of its own "
                                           "started")) << installed.output;
}

TEST(EmbeddedRun, WithoutDiskettesItSaysWhereItLooked)
{
    CleanEnvironment env;
    const std::string lone = lone_installer(env.tmp);
    const RunResult result = run({lone}, env.tmp.str());
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_TRUE(contains(result.output, "installer: the installation diskettes cannot be found; looked for disk1, "
                                        "disk2 and disk3 in:\n  " + (env.tmp / "lone/disks") + "\n"))
        << result.output;
    EXPECT_TRUE(contains(result.output, "give the drives with INSTALLER_DRIVES")) << result.output;
}

// The road of the README: the package's tree installed into a scratch
// prefix, officemail-installer typed alone in a scratch home, the
// installation by keys with the diskettes changed by Ctrl-F4, the start
// program's listing at the C:\> prompt, the round trip, and exit back to
// the shell with the terminal restored.
TEST(EmbeddedRun, ThePersonsRoadInATerminalFromAnInstalledTree)
{
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed";
    CleanEnvironment env;
    const std::string prefix = env.tmp / "prefix";
    const RunResult installed = run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, env.tmp.str(),
                                    std::chrono::seconds(120));
    ASSERT_EQ(installed.status, 0) << installed.output;
    const auto disks_before = tree_with_contents(prefix + "/lib/officemail/disks");
    fs::create_directories(env.tmp / "home");

    pc_test::Tmux tmux;
    // A clean environment, as a fresh login has it (the sanitizers' options
    // of a sanitizer build kept).
    std::string kept;
    for (const char* v : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(v))
            kept += std::string(" ") + v + "=" + value;
    const std::string shell = "env -i HOME=" + (env.tmp / "home") + " TERM=xterm-256color TMPDIR=" + (env.tmp / "tmp") +
                              " PATH=" + prefix + "/bin:/usr/bin:/bin" + kept + " officemail-installer;"
                              " echo installer ended with \\$?; sleep 60";
    if (tmux.run("new-session -d -s demo -x 100 -y 30 \"" + shell + "\"") != 0)
        GTEST_SKIP() << "tmux cannot start a session here";
    if (!tmux.wait_for("Please choose"))
        GTEST_SKIP() << "no usable terminal environment: " << tmux.capture();
    const auto keys = [&](const std::string& k) { tmux.run("send-keys -t demo " + k); };
    EXPECT_TRUE(contains(tmux.capture(), "A: disk1 (1 of 3)   Ctrl-F4 changes diskettes")) << tmux.capture();
    ASSERT_TRUE(installation_test::answer_one_drive(tmux)) << tmux.capture();
    for (const char* number : {"2", "3", "1"}) {
        ASSERT_TRUE(tmux.wait_for(std::string("installation disk ") + number + " into drive A", std::chrono::seconds(30)))
            << tmux.capture();
        for (const std::string k : {"C-F4", "A", number, "Enter"})
            keys(k);
    }
    ASSERT_TRUE(tmux.wait_for("To send a message round through the tools", std::chrono::seconds(60))) << tmux.capture();
    EXPECT_TRUE(contains(tmux.capture(), "\\K7MAIL\\PACKSACK.EXE")) << tmux.capture();
    EXPECT_TRUE(contains(tmux.capture(), "C:\\>")) << tmux.capture();

    keys("-l '\\K7MAIL TRIP'");
    keys("Enter");
    ASSERT_TRUE(tmux.wait_for("The round trip worked", std::chrono::seconds(30))) << tmux.capture();
    EXPECT_TRUE(contains(tmux.capture(), "Subject: Re:Lunch on Friday")) << tmux.capture();

    keys("exit Enter");
    ASSERT_TRUE(tmux.wait_for("installer ended with 0")) << tmux.capture();
    const std::string screen = tmux.capture();
    EXPECT_FALSE(contains(screen, "C:\\>")) << "the terminal was not restored:\n" << screen;
    EXPECT_TRUE(contains(screen, "officemail-installer: drive C: is the folder " + (env.tmp / "home") +
                                     "/.local/share/officemail/c"))
        << screen;
    EXPECT_TRUE(fs::exists(env.tmp / "home/.local/share/officemail/c/K7MAIL/TRIP/IN/REPLY.TXT"));
    EXPECT_TRUE(tree_with_contents(prefix + "/lib/officemail/disks") == disks_before);
    EXPECT_FALSE(env.driver_folder_left());
}
