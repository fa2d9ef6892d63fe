// The two options that every program of the project answers when one of
// them is its only argument: --help prints the program's help text and
// --version its name and the project's version, both to standard output,
// and the program then ends with status 0. Any other argument list is left
// to the program, so its own messages and statuses stay as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// The project's version, as the build gives it.
std::string_view project_version();

// `args` is the whole argument vector, program name first. Gives the exit
// status when the arguments were one of the two options and its text was
// printed, else nullopt.
std::optional<int> standard_option(const std::vector<std::string>& args, std::string_view program,
                                   std::string_view help);

} // namespace support
