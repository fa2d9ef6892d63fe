// The steps of one bagsweep run: the standard options, the argument count,
// then the sweep.
#include "tools/bagsweep/bagsweep.h"

#include <optional>
#include <string_view>

#include "bag/runtime/console.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/stop_signals.h"
#include "support/standard_options.h"
#include "tools/bagsweep/sweep.h"

namespace bagsweep {

namespace {

constexpr std::string_view kHelp =
    "Usage: bagsweep mailbag-file\n"
    "\n"
    "Deletes, from the mailbag file's directory, every file that an entry\n"
    "(a line beginning FILE/) of the first bag names, up to its\n"
    "<START OF FILES> line, together with the file's companions, its name\n"
    "with A and with F appended. The mailbag file itself is never deleted.\n"
    "The mailbag is read under a shared lock, so a packsack run appending to\n"
    "it is waited for up to 30 seconds (MAILBAG_LOCK_WAIT seconds when set).\n"
    "\n"
    "Exit status: 0, also after the usage line of a wrong argument count;\n"
    "1 when the mailbag file could not be opened, locked or read to its end,\n"
    "or after a termination signal.\n";

} // namespace

int run(const std::vector<std::string>& args)
{
    if (const std::optional<int> status = support::standard_option(args, "bagsweep", kHelp))
        return *status;
    bag::set_program_name("bagsweep");
    bag::install_stop_signals(bag::StopMode::at_once);
    if (args.size() != 2) {
        bag::say("\nMust have a mailbag name...\n\n");
        bag::explain("", bag::wrong_argument_count(args.size(), "1"));
        // The usage line is no failure of a sweep: callers that run the
        // sweep unattended see success either way.
        return 0;
    }
    return sweep(args[1]);
}

} // namespace bagsweep
