// Telling the three argument lists of the unpack command apart.
#include "disks/programs/unpack_command.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

namespace disks {

namespace {

// Sorts the command's words into one request, looking at the disk only to find an existing
// directory. read_unpack_arguments first looks for a +, which settles the expected shape, and
// refuses a climbing target. Without a +, the target's ending then chooses between a part file and
// a directory, which target_directory looks up.
std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool ends_with_part_ending(const std::filesystem::path& p)
{
    // std::filesystem sees no extension in a name that is just .PRT, so that one is not taken for
    // a part file.
    return upper(p.extension().string()) == kPartEnding;
}

std::optional<BadArguments> climbing_target(const std::filesystem::path& target)
{
    if (climbs(target))
        return BadArguments{"the target " + target.string() + " climbs out of its folder with \"..\""};
    return std::nullopt;
}

} // namespace

bool climbs(const std::filesystem::path& path)
{
    // Whole components are compared: a/../b climbs, a..b does not.
    return std::any_of(path.begin(), path.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

UnpackRequest read_unpack_arguments(const std::vector<std::string>& args)
{
    bool joined = std::find(args.begin(), args.end(), "+") != args.end();
    if (!joined) {
        if (args.size() != 2)
            return BadArguments{"expected a source and a target"};
        if (auto bad = climbing_target(args[1]))
            return *bad;
        if (ends_with_part_ending(args[1]))
            return JoinParts{{args[0]}, args[1]};
        return UnpackInto{args[0], target_directory(args[1])};
    }
    // source + source [+ source ...] target
    if (args.size() < 4 || args.size() % 2 != 0)
        return BadArguments{"expected sources joined by + and then a target"};
    JoinParts join;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        // In A + B T, words 0 and 2 are sources and word 1 must be the +. The loop stops before T,
        // so a + in last place is caught separately below.
        bool plus_here = i % 2 == 1;
        if ((args[i] == "+") != plus_here)
            return BadArguments{"expected sources joined by + and then a target"};
        if (!plus_here)
            join.sources.emplace_back(args[i]);
    }
    join.target = args.back();
    if (join.target == "+")
        return BadArguments{"expected a target after the last source"};
    if (auto bad = climbing_target(join.target))
        return *bad;
    return join;
}

std::filesystem::path target_directory(const std::filesystem::path& target)
{
    std::filesystem::path dir = target;
    dir.replace_extension();
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec))
        return dir;
    // A bare name has an empty parent, which cannot be listed, so the current directory stands in.
    auto parent = dir.parent_path().empty() ? std::filesystem::path(".") : dir.parent_path();
    std::string wanted = upper(dir.filename().string());
    // When the parent cannot be opened, ec takes the error and the loop runs zero times, leaving
    // the name as given.
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
        if (entry.is_directory(ec) && upper(entry.path().filename().string()) == wanted)
            return entry.path();
    }
    return dir;
}

} // namespace disks
