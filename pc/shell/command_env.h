// The DOS environment as the command interpreter sees it (the block that
// the program segment prefix names), and the environment a started host
// program gets from it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pc {

class Pc;

using DosEnvironment = std::vector<std::pair<std::string, std::string>>;

// The host's program search path when its PATH is not set: where the
// interpreter looks for host programs and what a started one is given.
inline constexpr const char* kDefaultHostPath = "/usr/bin:/bin";

// The variables of the program's environment block, in order.
DosEnvironment dos_environment(Pc& pc);
// One variable of it (names are compared case-blind), or nullopt.
std::optional<std::string> dos_variable(const DosEnvironment& env, const std::string& name);
// The directories of the DOS PATH, each ending in a separator ("C:\",
// "D:\TOOLS\").
std::vector<std::string> dos_path_dirs(const DosEnvironment& env);

// The environment of a started host program, "NAME=value" each: the DOS
// variables with their DOS values (COMSPEC, PROMPT and the rest), then
// HOME, LANG and TERM of the host when set, and PATH: the host's PATH
// followed by the host folders of the DOS PATH's directories, so that the
// program finds both its host tools and the programs of the mapped drives.
// No other host variable is passed on, and no INSTALLER_ setting of either.
// `host_dir` maps a DOS directory to its host folder; `host_env` reads a
// host variable.
std::vector<std::string> child_environment(
    const DosEnvironment& env,
    const std::function<std::optional<std::filesystem::path>(const std::string&)>& host_dir,
    const std::function<const char*(const char*)>& host_env);

} // namespace pc
