// Reading the DOS environment block and building a host program's
// environment from it.
#include "pc/shell/command_env.h"

#include "pc/shell/command_words.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/machine/machine.h"

#include <array>
#include <string_view>

namespace pc {

namespace {

// An environment block is at most 32 KiB.
constexpr std::uint16_t kEnvironmentLimit = 0x8000;
// Host variables that a started program keeps besides PATH.
constexpr std::array<const char*, 3> kHostVariables{"HOME", "LANG", "TERM"};

// `prefix` must already be upper case, since only `text` is folded. A `text` shorter than the
// prefix is compared whole and so never matches.
bool starts_with_blind(const std::string& text, std::string_view prefix)
{
    return dos_upper(text.substr(0, prefix.size())) == prefix;
}

} // namespace

DosEnvironment dos_environment(Pc& pc)
{
    Memory& m = pc.memory();
    // The word at offset 2Ch of the program segment prefix holds the segment of the environment
    // block.
    std::uint16_t segment = m.word(FarPtr{Dos::kPspSegment, 0x2C});
    DosEnvironment env;
    std::uint16_t offset = 0;
    while (offset < kEnvironmentLimit) {
        // The length limit shrinks as the offset grows, so the last read cannot run past the 32
        // KiB bound.
        std::string entry = m.read_asciiz(FarPtr{segment, offset}, kEnvironmentLimit - offset);
        // An empty string marks the end of the variables.
        if (entry.empty())
            break;
        // The extra one steps over the terminating zero byte: "A=1" at offset 0 puts the next
        // entry at 4.
        offset = static_cast<std::uint16_t>(offset + entry.size() + 1);
        auto eq = entry.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        // Only the first '=' splits, so "X=a=b" gives the name "X" and the value "a=b".
        env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

std::optional<std::string> dos_variable(const DosEnvironment& env, const std::string& name)
{
    // If a name occurs twice, the first entry wins.
    for (const auto& [key, value] : env) {
        if (dos_upper(key) == dos_upper(name))
            return value;
    }
    return std::nullopt;
}

std::vector<std::string> dos_path_dirs(const DosEnvironment& env)
{
    std::vector<std::string> dirs;
    std::string path = dos_variable(env, "PATH").value_or("");
    std::size_t start = 0;
    // With `<=` an empty PATH still makes one pass, which yields nothing; the loop ends once
    // `start` is one past the size.
    while (start <= path.size()) {
        auto end = path.find(';', start);
        if (end == std::string::npos)
            end = path.size();
        std::string dir(trim_front(std::string_view(path).substr(start, end - start)));
        while (!dir.empty() && is_blank(dir.back()))
            dir.pop_back();
        if (!dir.empty()) {
            // Callers append a file name directly, so "C:\DOS" becomes "C:\DOS\", while a bare
            // "D:" stays as it is.
            if (dir.back() != '\\' && dir.back() != ':')
                dir += '\\';
            dirs.push_back(dir);
        }
        start = end + 1;
    }
    return dirs;
}

std::vector<std::string> child_environment(
    const DosEnvironment& env,
    const std::function<std::optional<std::filesystem::path>(const std::string&)>& host_dir,
    const std::function<const char*(const char*)>& host_env)
{
    std::vector<std::string> out;
    // These names are withheld from the DOS copy even when the host has no value for them;
    // otherwise a name could appear twice.
    auto host_owned = [](const std::string& name) {
        std::string upper = dos_upper(name);
        if (upper == "PATH")
            return true;
        for (const char* h : kHostVariables)
            if (upper == h)
                return true;
        return false;
    };
    for (const auto& [name, value] : env) {
        if (!host_owned(name) && !starts_with_blind(name, "INSTALLER_"))
            out.push_back(name + "=" + value);
    }
    for (const char* name : kHostVariables) {
        if (const char* value = host_env(name))
            out.push_back(std::string(name) + "=" + value);
    }
    const char* host_path = host_env("PATH");
    std::string path = host_path ? host_path : kDefaultHostPath;
    for (const auto& dir : dos_path_dirs(env)) {
        auto folder = host_dir(dir);
        // With an error code, a failed check reads as "not a directory" instead of throwing.
        std::error_code ec;
        if (!folder || !std::filesystem::is_directory(*folder, ec))
            continue;
        std::string text = folder->string();
        // "/srv/dos/" becomes "/srv/dos"; the size test keeps the root "/" from being emptied.
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        // A folder whose name holds the separator cannot be put on PATH.
        if (text.find(':') == std::string::npos)
            path += ":" + text;
    }
    out.push_back("PATH=" + path);
    return out;
}

} // namespace pc
