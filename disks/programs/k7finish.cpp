// K7FINISH: finishes an item that spanned diskettes. Its one argument is
// the item's part file, C:\MAILTOOL.PRT, once every piece has been joined
// onto it; the archive is checked whole (a missing piece shows as an
// incomplete archive), unpacked into the directory that holds the part
// file, which is where the item's path places it, and the part file is
// removed. A failure leaves the part file in place for another try.
// Status 0 when it worked, 1 with a message on standard error otherwise.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "disks/programs/archive_unpack.h"
#include "disks/programs/unpack_command.h"
#include "support/failure.h"
#include "support/standard_options.h"

namespace {

constexpr const char* kHelp =
    "Usage: K7FINISH ITEM.PRT\n"
    "Unpacks the joined part file of an item into its directory and removes it.\n";

constexpr const char* kProgram = "K7FINISH";

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> all(argv, argv + argc);
    if (auto code = support::standard_option(all, kProgram, kHelp))
        return *code;
    if (argc != 2)
        return support::fail_with_usage(kProgram, "expected one part file", kHelp, support::kFailureStatus);
    try {
        if (disks::climbs(argv[1]))
            return support::fail(kProgram,
                                 std::string("the part file ") + argv[1] + " climbs out of its folder with \"..\"");
        std::filesystem::path part = std::filesystem::absolute(argv[1]);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(part, ec))
            return support::fail(kProgram, "part file " + part.string() + " is missing");
        if (auto bad = disks::check_archive(part))
            return support::fail(kProgram, *bad + " (is a piece of the item missing?)");
        if (auto failed = disks::unpack_checked_archive(part, part.parent_path()))
            return support::fail(kProgram, *failed);
        std::filesystem::remove(part, ec);
        if (ec)
            return support::fail(kProgram, "cannot remove " + part.string() + ": " + ec.message());
        return 0;
    } catch (const std::exception& e) {
        return support::fail(kProgram, e.what());
    }
}
