// Paths of the built tools, tables beside copies of them, and runs under a
// file size limit.
#include "tool_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <sys/resource.h>

namespace tool_fixture {

// Supplies the tool tests with program paths, prepared input and two ways of running a program.
// The input helpers only build strings, apart from copy_with_table, which writes a program copy
// and its table to disk. Both runners start the child through run_split; run_with_file_limit also
// changes settings of the whole test process for that time, so nothing else in it should write
// files meanwhile.
std::string packsack() { return PACKSACK_PATH; }
std::string opensack() { return OPENSACK_PATH; }

std::string copy_with_table(const std::string& program, const std::string& dir,
                            const std::string& table)
{
    const std::filesystem::path from(program);
    // The copy keeps the program's file name, so a directory holds one copy of each program, and a
    // second call replaces both copy and table. Callers must run the returned path for the table
    // to count.
    const std::filesystem::path to = std::filesystem::path(dir) / from.filename();
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    testing_support::write_file((std::filesystem::path(dir) / from.filename()).string() + ".chc",
                                table);
    return to.string();
}

std::string table_bytes(std::initializer_list<std::pair<unsigned char, unsigned char>> changes)
{
    std::string table(256, '\0');
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<char>(b);
    // The index is the byte read and the entry is what it becomes: {'e', 0x82} sets only
    // table[0x65]. Being unsigned, from stays within 0 to 255, and a later change to the same byte
    // wins.
    for (auto [from, to] : changes)
        table[from] = static_cast<char>(to);
    return table;
}

std::string dos_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void expect_stops(const std::string& program, const std::string& cwd,
                  const std::vector<StopCase>& cases, const std::vector<std::string>& absent)
{
    // The cases share cwd, so a file left by one also fails those after it.
    for (const StopCase& c : cases) {
        std::vector<std::string> argv {program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const testing_support::RunResult r = testing_support::run_split(argv, cwd);
        EXPECT_EQ(r.output, c.output) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        for (const std::string& name : absent)
            EXPECT_FALSE(testing_support::file_exists((std::filesystem::path(cwd) / name).string()))
                << c.name << ": " << name;
    }
}

testing_support::RunResult run_with_file_limit(const std::vector<std::string>& argv,
                                               const std::string& cwd, long limit_bytes)
{
    // The limit and the ignored SIGXFSZ pass to the child; both are put
    // back at once, so only the child runs under them.
    rlimit old {};
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0)
        throw std::runtime_error("getrlimit failed");
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, which lets an ordinary process raise
    // the soft one again afterwards.
    small.rlim_cur = static_cast<rlim_t>(limit_bytes);
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error that the
    // program can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    testing_support::RunResult result;
    // The settings go back on the way of an exception too, or later tests would run under the
    // small limit.
    try {
        result = testing_support::run_split(argv, cwd);
    } catch (...) {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
        throw;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    return result;
}

} // namespace tool_fixture
