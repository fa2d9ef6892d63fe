// The argument lists of the unpack command, as the installation run builds
// them (the DOS paths arrive as host paths; the blanks between words,
// doubled or not, only separate them):
//
//   K7UNPACK A:\%DIR\MAN.K7A C:\MAIL\MAN.K7A >NUL
//       unpack the archive into the directory that the target names
//       without its ending: C:\MAIL\MAN;
//   K7UNPACK  A:\MAILTOOL.K7A C:\MAILTOOL.PRT
//       the first piece of an item that spans diskettes: copied to the
//       part file (a target ending in .PRT);
//   K7UNPACK  C:\MAILTOOL.PRT + A:\MAILTOOL.K7A C:\MAILTOOL.PRT
//       a later piece: the sources joined by "+" are written one after the
//       other into the target, which is the part file itself.
//
// A ">NUL" at the end of a line is the command interpreter's: the program
// never sees it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace disks {

// The ending of a part file.
inline constexpr std::string_view kPartEnding = ".PRT";

struct UnpackInto {
    std::filesystem::path archive;
    std::filesystem::path directory;
};

struct JoinParts {
    std::vector<std::filesystem::path> sources;
    std::filesystem::path target;
};

struct BadArguments {
    std::string reason;
};

using UnpackRequest = std::variant<UnpackInto, JoinParts, BadArguments>;

// Reads the arguments after the program name. A target with a ".."
// component is refused: the virtual PC never names one, and the programs
// write only below the folder their target names.
UnpackRequest read_unpack_arguments(const std::vector<std::string>& args);

// Whether `path` has a ".." component.
bool climbs(const std::filesystem::path& path);

// The directory that an unpack target names: the target without its
// ending, matched without regard to case against an existing directory
// beside it (DOS names are case-blind).
std::filesystem::path target_directory(const std::filesystem::path& target);

} // namespace disks
