// Running the built packsack and opensack in temporary directories.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace tool_fixture {

// The built programs.
std::string packsack();
std::string opensack();

// Copies a built program into `dir` beside a translation table named after
// it ("packsack.chc" or "opensack.chc"), since the tools look for their
// table in the directory of the running executable. Gives the copy's path.
std::string copy_with_table(const std::string& program, const std::string& dir,
                            const std::string& table);

// A table of 256 bytes: every byte to itself, then the changes.
std::string table_bytes(std::initializer_list<std::pair<unsigned char, unsigned char>> changes);

// Lines joined with CR LF, each ended by one.
std::string dos_lines(const std::vector<std::string>& lines);

// A run that must stop at once: its arguments (after the program) and
// what it prints.
struct StopCase {
    const char* name;
    std::vector<std::string> args;
    std::string output;
};

// Runs `program` in `cwd` for each case and checks that it prints the
// case's output, ends with status 1 and leaves none of the files `absent`.
void expect_stops(const std::string& program, const std::string& cwd,
                  const std::vector<StopCase>& cases, const std::vector<std::string>& absent);

// Runs `argv` in `cwd` with a limit on the size of any file the program
// writes, so that writes past it fail (EFBIG) as on a full disk.
testing_support::RunResult run_with_file_limit(const std::vector<std::string>& argv,
                                               const std::string& cwd, long limit_bytes);

} // namespace tool_fixture
