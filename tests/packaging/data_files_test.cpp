// The data file search: the places in their order, the first that holds
// the file winning, shipped data found in the program's own installation,
// and a tool that finds its translation table in the user's configuration
// directory. The standard options, also of the programs installed under
// longer names than those of the build tree.
#include "support/data_files.h"
#include "support/standard_options.h"

#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testing_support::read_file;
using testing_support::run;
using testing_support::TempDir;
using testing_support::write_file;

TEST(DataFiles, TheFirstDirectoryThatHoldsTheFileWins)
{
    struct Case {
        const char* holders;  // which of the three directories hold the file
        const char* winner;   // the one found, or "" for none
    };
    const Case cases[] = {
        {"abc", "a"}, {"bc", "b"}, {"c", "c"}, {"ac", "a"}, {"", ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<std::string> dirs;
        for (const char* name : {"a", "b", "c"}) {
            std::filesystem::create_directory(dir / name);
            dirs.push_back(dir / name);
            if (std::string(c.holders).find(name[0]) != std::string::npos)
                write_file(dir / name + "/t.chc", name);
        }
        const auto found = support::find_data_file("t.chc", dirs);
        if (*c.winner == '\0') {
            EXPECT_FALSE(found) << c.holders;
        } else {
            ASSERT_TRUE(found) << c.holders;
            EXPECT_EQ(*found, dir / c.winner + "/t.chc");
            EXPECT_EQ(read_file(*found), c.winner);
        }
    }
}

TEST(DataFiles, TheProgramDirectoryIsAnAbsoluteDirectory)
{
    const std::string dir = support::program_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_EQ(dir.back(), '/');
}

TEST(DataFiles, ADirectoryOfTheNameIsPassedOver)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "a/t.chc");
    std::filesystem::create_directory(dir / "b");
    write_file(dir / "b/t.chc", "b");
    EXPECT_EQ(support::find_data_file("t.chc", {dir / "a", dir / "b/"}), dir / "b/t.chc");
}

TEST(DataFiles, ConfigurationIsSearchedBesideTheProgramThenForTheUserThenForTheSystem)
{
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg/", 1);
    auto dirs = support::config_dirs("/opt/bin/");
    ASSERT_EQ(dirs.size(), 3u);
    EXPECT_EQ(dirs[0], "/opt/bin/");
    EXPECT_EQ(dirs[1], "/cfg/officemail/");
    EXPECT_TRUE(dirs[2].ends_with("etc/officemail/")) << dirs[2];

    // Unset, empty or relative, XDG_CONFIG_HOME gives way to ~/.config.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        if (xdg == nullptr)
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", xdg, 1);
        dirs = support::config_dirs("/opt/bin");
        ASSERT_EQ(dirs.size(), 3u);
        EXPECT_EQ(dirs[0], "/opt/bin/");
        EXPECT_EQ(dirs[1], "/home/u/.config/officemail/");
    }
    // Without a home either, only the program's and the system's remain.
    ::unsetenv("HOME");
    EXPECT_EQ(support::config_dirs("/opt/bin/").size(), 2u);

    // A program where the package puts it takes the system's /etc, also
    // when the build was configured for another prefix.
    for (const char* dir : {"/usr/bin", "/usr/bin/", "/bin"})
        EXPECT_EQ(support::config_dirs(dir).back(), "/etc/officemail/") << dir;
}

TEST(DataFiles, ShippedDataIsFoundBesideTheProgramThenInItsOwnInstallation)
{
    // An installation under a prefix other than the configured one: the
    // program in bin/ finds the data in share/officemail/ beside it, and a
    // copy beside the program still wins.
    TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "share/officemail");
    write_file(dir / "share/officemail/K7SVCMSG.ENC", "installed");
    auto found = support::find_data_file("K7SVCMSG.ENC", support::data_dirs(dir / "bin"));
    ASSERT_TRUE(found);
    EXPECT_EQ(read_file(*found), "installed");

    write_file(dir / "bin/K7SVCMSG.ENC", "beside");
    found = support::find_data_file("K7SVCMSG.ENC", support::data_dirs(dir / "bin/"));
    ASSERT_TRUE(found);
    EXPECT_EQ(read_file(*found), "beside");

    // A program in the current directory is not taken to lie in bin/.
    const auto dirs = support::data_dirs("");
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], "");
    EXPECT_TRUE(dirs[1].starts_with("/") && dirs[1].ends_with("share/officemail/")) << dirs[1];
}

TEST(DataFiles, AToolFindsItsTableInTheUsersConfiguration)
{
    TempDir dir;
    std::string table(256, '\0');
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<char>(b == 'x' ? 'y' : b);
    std::filesystem::create_directories(dir / "cfg/officemail");
    write_file(dir / "cfg/officemail/packsack.chc", table);
    write_file(dir / "env.lst", "SUBJECT: x marks the spot\r\n");

    const auto result = run({"/usr/bin/env", "XDG_CONFIG_HOME=" + (dir / "cfg"), PACKSACK_PATH, "info",
                             dir / "env.lst", dir / "out.bag"},
                            dir.str());
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string bag = read_file(dir / "out.bag");
    EXPECT_NE(bag.find("SUBJECT: y marks the spot"), std::string::npos) << bag;

    // Without the configuration, the line goes through as it stands.
    const auto plain = run({"/usr/bin/env", "XDG_CONFIG_HOME=" + (dir / "none"), PACKSACK_PATH, "info",
                            dir / "env.lst", dir / "plain.bag"},
                           dir.str());
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_NE(read_file(dir / "plain.bag").find("SUBJECT: x marks the spot"), std::string::npos);
}

TEST(StandardOptions, TheDriverTheCompilerAndTheDemoAnswerHelpAndVersion)
{
    TempDir dir;
    for (const std::string& program : {std::string(COMMDRV_PATH), std::string(MSGCOMP_PATH),
                                       std::string(PCDEMO_PATH)}) {
        const std::string name = std::filesystem::path(program).filename().string();
        const auto version = run({program, "--version"}, dir.str(), std::chrono::seconds(10));
        EXPECT_EQ(version.status, 0) << name;
        EXPECT_EQ(version.output, name + " " + OM_VERSION + "\n");
        const auto help = run({program, "--help"}, dir.str(), std::chrono::seconds(10));
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_TRUE(help.output.starts_with("usage: " + name)) << help.output;
        EXPECT_NE(help.output.find("Exit status"), std::string::npos) << help.output;
    }
    // Only a lone option is taken: anything more is the program's own
    // command line, refused as before.
    EXPECT_EQ(run({MSGCOMP_PATH, "--help", "x"}, dir.str()).status, 2);
    EXPECT_EQ(run({COMMDRV_PATH, "--version", "x"}, dir.str()).status, 2);
}

TEST(StandardOptions, AProgramInstalledUnderALongerNameGivesThatNameInItsHelpAndVersion)
{
    TempDir dir;
    const struct {
        const char* build;  // the program in the build tree
        const char* short_name;
    } programs[] = {{MSGCOMP_PATH, "msgcomp"}, {PCDEMO_PATH, "pcdemo"}, {INSTALLER_PATH, "installer"}};
    for (const auto& p : programs) {
        const std::string name = std::string("officemail-") + p.short_name;
        std::filesystem::create_symlink(p.build, dir / name);
        const auto version = run({dir / name, "--version"}, dir.str(), std::chrono::seconds(10));
        EXPECT_EQ(version.output, name + " " + OM_VERSION + "\n");
        const auto help = run({dir / name, "--help"}, dir.str(), std::chrono::seconds(10));
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_TRUE(help.output.starts_with("usage: " + name + "\n") ||
                    help.output.starts_with("usage: " + name + " "))
            << help.output;
        std::string rest = help.output;
        for (std::size_t at; (at = rest.find(name)) != std::string::npos;)
            rest.erase(at, name.size());
        EXPECT_EQ(rest.find(std::string(" ") + p.short_name + " "), std::string::npos) << help.output;
    }
    // The compiler's usage after a bad command line names it the same way.
    const auto usage = run({dir / "officemail-msgcomp", "compile"}, dir.str());
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.output.starts_with("usage: officemail-msgcomp build")) << usage.output;
}

TEST(StandardOptions, TheNameStartedUnderReplacesWholeWordsOnly)
{
    const std::vector<std::string> args {"/usr/bin/officemail-msgcomp", "--help"};
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"usage: msgcomp build X\n       msgcomp list Y\n",
         "usage: officemail-msgcomp build X\n       officemail-msgcomp list Y\n"},
        {"ends with msgcomp.", "ends with officemail-msgcomp."},
        {"msgcomp", "officemail-msgcomp"},
        // Parts of paths, of file names and of longer words are left.
        {"share/msgcomp/ msgcomp.cpp msgcomps xmsgcomp msgcomp-old", "share/msgcomp/ msgcomp.cpp msgcomps xmsgcomp msgcomp-old"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(support::text_as_started(c.text, "msgcomp", args), c.expected) << c.text;
    // Started under its own name, or with no name at all, the text stays.
    EXPECT_EQ(support::text_as_started("usage: msgcomp", "msgcomp", {"build/msgcomp"}), "usage: msgcomp");
    EXPECT_EQ(support::started_name({}, "msgcomp"), "msgcomp");
    EXPECT_EQ(support::started_name({""}, "msgcomp"), "msgcomp");
}

} // namespace
