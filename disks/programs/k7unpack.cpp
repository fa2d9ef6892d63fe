// K7UNPACK: the installation disk set's unpack command. It unpacks an
// archive into a directory, copies the first piece of an item that spans
// diskettes into its part file, or joins a later piece onto it; the
// argument lists are described in disks/programs/unpack_command.h.
// Status 0 when it worked, 1 with a message on standard error otherwise.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "disks/programs/archive_unpack.h"
#include "disks/programs/part_files.h"
#include "disks/programs/unpack_command.h"
#include "support/failure.h"
#include "support/standard_options.h"

namespace {

constexpr const char* kHelp =
    "Usage: K7UNPACK ARCHIVE DIR.K7A      unpack ARCHIVE into DIR\n"
    "       K7UNPACK PIECE ITEM.PRT       start the part file of an item\n"
    "       K7UNPACK ITEM.PRT + PIECE ITEM.PRT\n"
    "                                     join a further piece onto it\n";

constexpr const char* kProgram = "K7UNPACK";

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> all(argv, argv + argc);
    if (auto code = support::standard_option(all, kProgram, kHelp))
        return *code;
    std::vector<std::string> args(all.begin() + 1, all.end());
    try {
        auto request = disks::read_unpack_arguments(args);
        if (auto* bad = std::get_if<disks::BadArguments>(&request))
            return support::fail_with_usage(kProgram, bad->reason, kHelp, support::kFailureStatus);
        std::optional<std::string> failed;
        if (auto* unpack = std::get_if<disks::UnpackInto>(&request))
            failed = disks::unpack_archive(unpack->archive, unpack->directory);
        else if (auto* join = std::get_if<disks::JoinParts>(&request))
            failed = disks::join_parts(join->sources, join->target);
        return failed ? support::fail(kProgram, *failed) : 0;
    } catch (const std::exception& e) {
        return support::fail(kProgram, e.what());
    }
}
