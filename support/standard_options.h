// The two options that every program of the project answers when one of
// them is its only argument: --help prints the program's help text and
// --version its name and the project's version, both to standard output,
// and the program then ends with status 0. Any other argument list is left
// to the program, so its own messages and statuses stay as they are.
// Programs installed under a longer name than the one they have in the
// build tree (officemail-installer for installer) give the name they were
// started under.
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

// The name the program was started under: the last part of args[0], or
// `fallback` when there is none.
std::string started_name(const std::vector<std::string>& args, std::string_view fallback);

// `text`, written with the program's name `program`, with the name it was
// started under in place of every word `program`.
std::string text_as_started(std::string_view text, std::string_view program, const std::vector<std::string>& args);

// As standard_option, for a program whose help text is written with the
// name `program`: the help as text_as_started gives it, and the name it was
// started under for --version.
std::optional<int> standard_option_as_started(const std::vector<std::string>& args, std::string_view program,
                                              std::string_view help);

} // namespace support
