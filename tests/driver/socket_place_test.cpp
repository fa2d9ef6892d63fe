// Where commdrv puts its socket when the environment names no place: a
// private directory in the temporary directory, made with mode 700 and
// refused when anyone else could use it; and the one-line answer to a bad
// command line.
#include "driver_process.h"

#include "test_support.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using driver_test::commdrv_path;
using testing_support::file_exists;
using testing_support::run;
using testing_support::RunResult;
using testing_support::TempDir;

// commdrv with neither INSTALLER_DRIVER nor XDG_RUNTIME_DIR, and its
// temporary directory in `tmp`.
RunResult commdrv_without_runtime_dir(const std::string& tmp, const std::vector<std::string>& words)
{
    // env takes its -u options first, then the assignment, then the program, so the order of these
    // words matters.
    std::vector<std::string> argv {"/usr/bin/env", "-u", "INSTALLER_DRIVER", "-u", "XDG_RUNTIME_DIR",
                                   "TMPDIR=" + tmp, commdrv_path()};
    argv.insert(argv.end(), words.begin(), words.end());
    return run(argv, tmp, std::chrono::seconds(15));
}

std::string private_dir(const TempDir& tmp)
{
    // The name ends in the effective user id, for example commdrv-1000 for user 1000, and must
    // match the one commdrv forms itself.
    return tmp / ("commdrv-" + std::to_string(::geteuid()));
}

TEST(DriverSocketPlace, WithoutARuntimeDirectoryTheDriverUsesAPrivateOne)
{
    TempDir tmp;
    const std::string dir = private_dir(tmp);
    // No driver and no directory yet: status says so, and makes nothing.
    EXPECT_EQ(commdrv_without_runtime_dir(tmp.str(), {"status"}).status, 3);
    EXPECT_FALSE(file_exists(dir));

    const auto started = commdrv_without_runtime_dir(tmp.str(), {"start"});
    ASSERT_EQ(started.status, 0) << started.output;
    // The pid is taken from what start printed, so the exit status is checked first.
    const driver_test::BackgroundDriver driver(started.output);
    ASSERT_GT(driver.pid(), 0) << started.output;

    struct stat info {};
    // lstat does not follow links, so a link to a directory would fail the S_ISDIR check below.
    ASSERT_EQ(::lstat(dir.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits, which st_mode holds along with the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // A separate process given only the same TMPDIR has to arrive at the same socket path.
    const auto status = commdrv_without_runtime_dir(tmp.str(), {"status"});
    EXPECT_EQ(status.status, 0) << status.output;
    EXPECT_NE(status.output.find(dir + "/commdrv.sock"), std::string::npos) << status.output;

    // Stop takes away the socket and the lock; the log is kept for reading.
    const auto stopped = commdrv_without_runtime_dir(tmp.str(), {"stop"});
    EXPECT_EQ(stopped.status, 0) << stopped.output;
    EXPECT_FALSE(file_exists(dir + "/commdrv.sock"));
    EXPECT_FALSE(file_exists(dir + "/commdrv.sock.lock"));
    EXPECT_TRUE(file_exists(dir + "/commdrv.sock.log"));
    EXPECT_EQ(commdrv_without_runtime_dir(tmp.str(), {"status"}).status, 3);
}

TEST(DriverSocketPlace, APrivateDirectoryOthersCouldUseIsRefused)
{
    // The make functions capture nothing, which lets them convert to plain function pointers; that
    // is why the directory comes in as an argument.
    struct Case {
        const char* what;
        void (*make)(const std::string& dir, const TempDir& tmp);
        const char* reason;
    };
    const Case cases[] = {
        {"open to others", [](const std::string& dir, const TempDir&) {
             // The mode given at creation is cut by the umask, so chmod sets exactly the 755 that
             // the message quotes.
             std::filesystem::create_directory(dir);
             ::chmod(dir.c_str(), 0755);
         }, "has mode 755, not 700"},
        {"a link to a directory", [](const std::string& dir, const TempDir& tmp) {
             // The target itself has mode 700, which leaves the link as the only ground for
             // refusal.
             std::filesystem::create_directory(tmp / "elsewhere");
             ::chmod((tmp / "elsewhere").c_str(), 0700);
             std::filesystem::create_directory_symlink(tmp / "elsewhere", dir);
         }, "is not a directory"},
        {"a file", [](const std::string& dir, const TempDir&) { testing_support::write_file(dir, "x"); },
         "is not a directory"},
    };
    for (const auto& c : cases) {
        // Every case puts its obstacle at the same name, so each needs a fresh temporary
        // directory.
        TempDir tmp;
        c.make(private_dir(tmp), tmp);
        // Both commands that bring up a driver must refuse with 1, and the first refusal must
        // leave the obstacle in place for the second.
        for (const char* command : {"start", "run"}) {
            const auto refused = commdrv_without_runtime_dir(tmp.str(), {command});
            EXPECT_EQ(refused.status, 1) << c.what << " " << command;
            EXPECT_NE(refused.output.find(c.reason), std::string::npos) << c.what << ": " << refused.output;
        }
        // For status an unusable directory just means that no driver is found, hence 3, while stop
        // reports a failure.
        EXPECT_EQ(commdrv_without_runtime_dir(tmp.str(), {"status"}).status, 3) << c.what;
        EXPECT_EQ(commdrv_without_runtime_dir(tmp.str(), {"stop"}).status, 1) << c.what;
        // Matters for the link case, where a socket made through the link would land here; the
        // other cases have no such directory.
        EXPECT_FALSE(file_exists(tmp / "elsewhere/commdrv.sock")) << c.what;
    }
}

TEST(DriverSocketPlace, ABadCommandLineGetsOneLineAndThePlaceOfTheHelp)
{
    TempDir tmp;
    // In order: no command, an unknown command, an unknown option, an option that stop does not
    // take, an option without its value, and a port value that is refused.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"begin"},
        {"start", "--bogus"},
        {"stop", "--line", "none"},
        {"start", "--socket"},
        {"run", "--port", "300"},
    };
    for (const auto& words : cases) {
        std::vector<std::string> argv {commdrv_path()};
        argv.insert(argv.end(), words.begin(), words.end());
        const auto result = run(argv, tmp.str(), std::chrono::seconds(10));
        // Status 2 sets a bad command line apart from 1 for a refused directory and 3 for no
        // driver.
        EXPECT_EQ(result.status, 2) << result.output;
        // Exactly one newline means exactly one line, so a full usage text here would fail.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        EXPECT_NE(result.output.find("try \"commdrv --help\""), std::string::npos) << result.output;
    }
}

TEST(DriverSocketPlace, HelpWithMoreWordsAfterItIsStillHelp)
{
    TempDir tmp;
    for (const char* help : {"--help", "-h", "help"}) {
        // The word after the help request is a valid command, so status 0 with the usage text
        // shows that help took precedence.
        const auto result = run({commdrv_path(), help, "run"}, tmp.str(), std::chrono::seconds(10));
        EXPECT_EQ(result.status, 0) << help << ": " << result.output;
        EXPECT_NE(result.output.find("usage: commdrv start"), std::string::npos) << help << ": " << result.output;
    }
}

} // namespace
