// Helpers shared by the fuzz targets: a scratch directory that a target
// runs a tool in, the inputs that carry several files at once, and a check
// that stops the fuzzer with a report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_support {

// Stops the run with `what` on standard error when `ok` is false; the
// fuzzer takes the abort as a finding and keeps the input.
void check(bool ok, std::string_view what);

// A directory of its own under the system's temporary directory that the
// process works in. The tools write "uxed.txt" and "zuvtmp.tmp" into the
// current directory, so the target changes into it once at start.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Removes everything in the directory.
    void clear() const;

    // The names in the directory (no deeper).
    std::set<std::string> names() const;

private:
    std::filesystem::path path_;
};

// The scratch directory of the process. Targets that run a tool link
// in_scratch.cpp, which makes it, changes into it and silences standard
// output (where the tools print their messages) before the first input.
Scratch& scratch();
void silence_stdout();

// The text of an input, split at every kPartSeparator: the first part and
// then one for each file that the input carries.
inline constexpr std::string_view kPartSeparator = "\n%%\n";
std::vector<std::string> split_parts(const std::uint8_t* data, std::size_t size);

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// What one folder holds: each file's bytes by its path below the folder
// ("/" between folders); a directory stands as a name ending in "/".
using Tree = std::map<std::string, std::string>;
Tree snapshot(const std::filesystem::path& folder);
// Makes the files and directories of `tree` below `folder`.
void put_tree(const std::filesystem::path& folder, const Tree& tree);

} // namespace fuzz_support
