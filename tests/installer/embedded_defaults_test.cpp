// The installer's embedded defaults: the diskettes found in the first place
// that holds all three, the hard drives' folders made in the user's data
// directory, each setting of the environment replacing its part, what is
// said when a default cannot be had; and the driver of the run's own, which
// answers while it lives, goes with its object, and goes with the
// installer should that die without a word.
#include "installer/defaults/embedded_settings.h"
#include "installer/defaults/private_driver.h"

#include "driver/client.h"
#include "saved_environment.h"
#include "test_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// An environment of the test's own, with XDG_DATA_HOME and HOME set for
// the process as well (the data directory is read from there).
struct Environment {
    test_installer::SavedEnvironment saved {"XDG_DATA_HOME", "HOME"};
    TempDir tmp;
    std::map<std::string, std::string> vars;

    Environment()
    {
        ::setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
        ::setenv("HOME", (tmp / "home").c_str(), 1);
    }
    installer::EmbeddedSettings::Getenv getenv() const
    {
        return [this](const char* name) {
            const auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    }
    // The three diskette folders in `place` below the temporary folder.
    std::string disks(const std::string& place) const
    {
        for (const char* disk : {"disk1", "disk2", "disk3"})
            fs::create_directories(tmp.path() / place / disk);
        return (tmp.path() / place).string();
    }
    std::string program_dir() const
    {
        fs::create_directories(tmp.path() / "bin");
        return (tmp.path() / "bin").string() + "/";
    }
};

std::string value(const installer::EmbeddedSettings& s, const char* name)
{
    const char* v = s.get(name);
    return v ? v : "(unset)";
}

} // namespace

TEST(EmbeddedDefaults, TheDiskettesBesideTheProgramAndTheDrivesInTheDataDirectory)
{
    Environment env;
    const std::string bin = env.program_dir();
    const std::string set = env.disks("bin/disks");
    env.disks("data/officemail/disks"); // further down the search: not taken
    env.vars["INSTALLER_SIM_SPEED"] = "5";
    const installer::EmbeddedSettings s(bin, env.getenv());
    ASSERT_TRUE(s.problem().empty()) << s.problem();
    ASSERT_TRUE(s.embedded());
    const std::string data = env.tmp / "data/officemail";
    EXPECT_EQ(value(s, "INSTALLER_DRIVES"),
              "A=" + set + "/disk1|" + set + "/disk2|" + set + "/disk3;C=" + data + "/c;D=" + data + "/d");
    EXPECT_EQ(value(s, "INSTALLER_START"), "A:\\INSTALL.EXE");
    EXPECT_EQ(value(s, "INSTALLER_SIM_READONLY"), "A");
    EXPECT_EQ(value(s, "INSTALLER_SIM_SPEED"), "5");
    EXPECT_EQ(value(s, "INSTALLER_SCRIPT"), "(unset)");
    EXPECT_TRUE(fs::is_directory(data + "/c"));
    EXPECT_TRUE(fs::is_directory(data + "/d"));
    EXPECT_EQ(s.drive_c(), data + "/c");
}

TEST(EmbeddedDefaults, EachSettingReplacesItsPart)
{
    {
        SCOPED_TRACE("a start path and write-protected drives of the user's own");
        Environment env;
        env.disks("bin/../disks"); // a build tree's place
        env.vars = {{"INSTALLER_START", "A:\\SETUP\\INSTALL.EXE"}, {"INSTALLER_SIM_READONLY", "D"}};
        const installer::EmbeddedSettings s(env.program_dir(), env.getenv());
        ASSERT_TRUE(s.embedded()) << s.problem();
        EXPECT_EQ(value(s, "INSTALLER_START"), "A:\\SETUP\\INSTALL.EXE");
        EXPECT_EQ(value(s, "INSTALLER_SIM_READONLY"), "D,A");
        EXPECT_NE(value(s, "INSTALLER_DRIVES").find("A=" + (env.tmp / "disks") + "/disk1|"), std::string::npos)
            << value(s, "INSTALLER_DRIVES");
    }
    {
        SCOPED_TRACE("a drive map of the user's own takes every default away");
        Environment env;
        env.disks("bin/disks");
        env.vars = {{"INSTALLER_DRIVES", "C=/somewhere"}};
        const installer::EmbeddedSettings s(env.program_dir(), env.getenv());
        EXPECT_FALSE(s.embedded());
        EXPECT_TRUE(s.problem().empty());
        EXPECT_EQ(value(s, "INSTALLER_DRIVES"), "C=/somewhere");
        EXPECT_EQ(value(s, "INSTALLER_START"), "(unset)");
        EXPECT_EQ(value(s, "INSTALLER_SIM_READONLY"), "(unset)");
        EXPECT_FALSE(fs::exists(env.tmp / "data/officemail/c"));
    }
}

TEST(EmbeddedDefaults, WhatCannotBeHadIsSaid)
{
    {
        SCOPED_TRACE("no place holds all three diskettes");
        Environment env;
        fs::create_directories(env.tmp / "bin/disks/disk1");
        const installer::EmbeddedSettings s(env.program_dir(), env.getenv());
        EXPECT_FALSE(s.embedded());
        EXPECT_NE(s.problem().find("the installation diskettes cannot be found"), std::string::npos) << s.problem();
        EXPECT_NE(s.problem().find("\n  " + (env.tmp / "bin/disks")), std::string::npos) << s.problem();
        EXPECT_NE(s.problem().find("\n  " + (env.tmp / "data/officemail/disks")), std::string::npos) << s.problem();
    }
    {
        SCOPED_TRACE("no data directory");
        Environment env;
        env.disks("bin/disks");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("HOME");
        const installer::EmbeddedSettings s(env.program_dir(), env.getenv());
        EXPECT_NE(s.problem().find("neither XDG_DATA_HOME nor HOME"), std::string::npos) << s.problem();
    }
    {
        SCOPED_TRACE("a data directory whose name a drive map cannot hold");
        Environment env;
        env.disks("bin/disks");
        ::setenv("XDG_DATA_HOME", (env.tmp / "a;b").c_str(), 1);
        const installer::EmbeddedSettings s(env.program_dir(), env.getenv());
        EXPECT_NE(s.problem().find("a drive map cannot take"), std::string::npos) << s.problem();
    }
}

TEST(PrivateDriver, AnswersWhileItLivesAndGoesWithItsObject)
{
    const std::string program_dir = fs::path(COMMDRV_PATH).parent_path().string() + "/";
    std::string why;
    std::string socket;
    {
        const auto driver = installer::PrivateDriver::Start(program_dir, why);
        ASSERT_TRUE(driver) << why;
        socket = driver->socket();
        EXPECT_TRUE(driver::Client(socket).answers());
        EXPECT_EQ(fs::status(fs::path(socket).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_FALSE(driver::Client(socket).answers());
    EXPECT_FALSE(fs::exists(fs::path(socket).parent_path()));

    TempDir empty;
    EXPECT_FALSE(installer::PrivateDriver::Start(empty.str() + "/", why));
    EXPECT_NE(why.find("commdrv is not beside the program"), std::string::npos) << why;
}

// An installer killed outright runs no destructor: the kernel ends its
// driver all the same, and a later start removes the folder it left.
TEST(PrivateDriver, EndsWhenTheInstallerDiesWithoutAWord)
{
    const std::string program_dir = fs::path(COMMDRV_PATH).parent_path().string() + "/";
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string why;
        auto driver = installer::PrivateDriver::Start(program_dir, why);
        const std::string said = driver ? driver->socket() : std::string();
        [[maybe_unused]] const auto n = ::write(pipe_fds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string socket;
    char buf[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
        socket.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);
    ASSERT_FALSE(socket.empty());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (driver::Client(socket).answers() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(driver::Client(socket).answers());
    // Its folder stays, with the log, until a later start takes it away;
    // a folder of a living installer stays.
    const fs::path left = fs::path(socket).parent_path();
    EXPECT_TRUE(fs::exists(left));
    const fs::path living = left.parent_path() / ("officemail-driver-" + std::to_string(::getpid()) + "-living");
    fs::create_directory(living);
    {
        std::string why;
        const auto later = installer::PrivateDriver::Start(program_dir, why);
        ASSERT_TRUE(later) << why;
    }
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(living));
    std::error_code ec;
    fs::remove_all(left, ec);
    fs::remove_all(living, ec);
}
