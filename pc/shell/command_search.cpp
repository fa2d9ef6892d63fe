// Finding the program a command word names: in the directory the word
// gives, else in the current directory and along the DOS PATH, trying the
// DOS program extensions in their order, and last on the host's PATH.
#include "pc/shell/command.h"

#include "pc/shell/command_env.h"
#include "pc/shell/command_words.h"
#include "pc/machine/machine.h"

#include <array>
#include <cstdlib>
#include <unistd.h>

namespace pc {

namespace {

// The extensions DOS tries, in its order, for a name given without one.
constexpr std::array<const char*, 3> kProgramExtensions{".COM", ".EXE", ".BAT"};

bool host_executable(const std::filesystem::path& p)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::filesystem::path> CommandInterpreter::find_program(const std::string& word)
{
    if (word.empty())
        return std::nullopt;
    std::string given_dir = dos_dir_part(word);
    std::string name = word.substr(given_dir.size());
    if (name.empty())
        return std::nullopt;
    bool has_extension = name.find('.') != std::string::npos;

    auto in_dir = [&](const std::string& dir) -> std::optional<std::filesystem::path> {
        auto entry = [&](const std::string& candidate) -> std::optional<std::filesystem::path> {
            auto loc = pc_.drives().locate(dir + candidate, false);
            if (loc.ok() && loc.value.entry && !loc.value.entry->directory)
                return loc.value.entry->host;
            return std::nullopt;
        };
        if (has_extension)
            return entry(name);
        for (const char* ext : kProgramExtensions) {
            if (auto found = entry(name + ext))
                return found;
        }
        // A host program kept in a mapped folder under a DOS name without
        // an extension.
        auto bare = entry(name);
        if (bare && host_executable(*bare))
            return bare;
        return std::nullopt;
    };

    if (!given_dir.empty())
        return in_dir(given_dir);
    if (auto found = in_dir(""))
        return found;
    for (const auto& dir : dos_path_dirs(dos_environment(pc_))) {
        if (auto found = in_dir(dir))
            return found;
    }

    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : kDefaultHostPath;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        auto end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::filesystem::path dir = dirs.substr(start, end - start);
        for (const auto& host_name : {word, lower_text(word)}) {
            auto p = dir / host_name;
            if (!dir.empty() && host_executable(p))
                return p;
        }
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace pc
