// K7UNPACK: the installation disk set's unpack command. It unpacks an
// archive into a directory, copies the first piece of an item that spans
// diskettes into its part file, or joins a later piece onto it; the
// argument lists are described in disks/programs/unpack_command.h.
// Status 0 when it worked, 1 with a message on standard error otherwise.
#include "disks/programs/archive_unpack.h"
#include "disks/programs/part_files.h"
#include "disks/programs/unpack_command.h"
#include "support/standard_options.h"

#include <iostream>

namespace {

constexpr const char* kHelp =
    "Usage: K7UNPACK ARCHIVE DIR.K7A      unpack ARCHIVE into DIR\n"
    "       K7UNPACK PIECE ITEM.PRT       start the part file of an item\n"
    "       K7UNPACK ITEM.PRT + PIECE ITEM.PRT\n"
    "                                     join a further piece onto it\n";

int fail(const std::string& why)
{
    std::cerr << "K7UNPACK: " << why << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> all(argv, argv + argc);
    if (auto code = support::standard_option(all, "K7UNPACK", kHelp))
        return *code;
    std::vector<std::string> args(all.begin() + 1, all.end());
    try {
        auto request = disks::read_unpack_arguments(args);
        if (auto* bad = std::get_if<disks::BadArguments>(&request)) {
            std::cerr << "K7UNPACK: " << bad->reason << "\n" << kHelp;
            return 1;
        }
        std::optional<std::string> failed;
        if (auto* unpack = std::get_if<disks::UnpackInto>(&request))
            failed = disks::unpack_archive(unpack->archive, unpack->directory);
        else if (auto* join = std::get_if<disks::JoinParts>(&request))
            failed = disks::join_parts(join->sources, join->target);
        return failed ? fail(*failed) : 0;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
