// --help and --version as the only argument of each tool, and the argument
// lists around them that keep their old meaning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_fixture.h"

namespace {

// Runs the tools with a standard option alone and checks the form of the answer, then with
// argument lists that only resemble one and checks the exact message and status. tools() pairs
// each program's path with the name it must print, so one loop covers them all.
struct Tool {
    std::string name;
    std::string path;
};

std::vector<Tool> tools()
{
    return {{"packsack", tool_fixture::packsack()},
            {"opensack", tool_fixture::opensack()},
            {"replymemo", REPLYMEMO_PATH},
            {"bagsweep", BAGSWEEP_PATH}};
}

TEST(StandardOptions, HelpAndVersionAloneAnswerOnStandardOutput)
{
    testing_support::TempDir dir;
    for (const Tool& t : tools()) {
        const auto help = testing_support::run({t.path, "--help"}, dir.str());
        EXPECT_EQ(help.status, 0) << t.name;
        // The blank after the name keeps a longer name with the same beginning from passing.
        EXPECT_TRUE(help.output.starts_with("Usage: " + t.name + " ")) << help.output;
        EXPECT_NE(help.output.find("\n\nExit status: 0"), std::string::npos) << help.output;
        EXPECT_TRUE(help.output.ends_with(".\n")) << help.output;

        const auto version = testing_support::run({t.path, "--version"}, dir.str());
        EXPECT_EQ(version.status, 0) << t.name;
        EXPECT_TRUE(version.output.starts_with(t.name + " ")) << version.output;
        // The first line end must be the last byte, so the answer is exactly one line. With empty
        // output both sides would be npos, but the check before this one has then already failed.
        EXPECT_EQ(version.output.find('\n'), version.output.size() - 1) << version.output;
        // Neither option may leave a log or other file behind. The directory is shared by all the
        // tools, so a leftover would also fail the ones that follow.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << t.name;
    }
}

TEST(StandardOptions, OtherArgumentListsKeepTheirMeaning)
{
    testing_support::TempDir dir;
    struct Case {
        std::vector<std::string> argv;
        std::string output;
        int status;
    };
    // A second argument turns --help or --version into an ordinary file name, and "-h" is one even
    // alone. The packsack row has one argument too many, and its message repeats the path it was
    // started with.
    const std::vector<Case> cases = {
        {{BAGSWEEP_PATH, "--help", "x"}, "\nMust have a mailbag name...\n\n", 0},
        {{BAGSWEEP_PATH, "-h"}, "Couldn't open mailbag file: -h\n", 1},
        {{REPLYMEMO_PATH, "--version", "out.txt"}, "\n --version IS NOT A VALID INPUT FILE \n", 1},
        {{tool_fixture::opensack(), "--help", "env.txt"}, "\n --help IS NOT A VALID INPUT FILE \n", 1},
        {{tool_fixture::packsack(), "--version", "x", "y", "z", "w"},
         "\nINVALID NUMBER OF PARAMETERS\nFORMAT: \" " + tool_fixture::packsack() +
             "  <uxed info> <input file> <output file> [optional key] \"\n",
         1},
    };
    for (const Case& c : cases) {
        const auto r = testing_support::run_split(c.argv, dir.str());
        // Each row has at least one argument after the program, so argv[1] can label the failure.
        EXPECT_EQ(r.output, c.output) << c.argv[1];
        EXPECT_EQ(r.status, c.status) << c.argv[1];
    }
}

} // namespace
