// installer: installs the PC side of the mail service from its
// installation disks, on the virtual PC. It takes no arguments; --help and
// --version alone print their texts. The resident driver is connected when
// commdrv answers on its socket; the program then starts in its entry
// layer, which hands over to the main module's start-up.
#include <optional>
#include <string>
#include <vector>

#include "driver/resident_driver.h"
#include "installer/dialogue/start_up.h"
#include "installer/entry/entry_checks.h"
#include "installer/hot_keys/key_handoff.h"
#include "installer/journal/interrupted_runs.h"
#include "installer/messages/own_message_file.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "pc/machine/machine.h"
#include "pc/runner.h"
#include "support/data_files.h"
#include "support/standard_options.h"

namespace {

constexpr const char* kHelp =
    "usage: installer\n"
    "\n"
    "Installs the PC side of the mail service from its installation disks,\n"
    "on the virtual PC. It takes no arguments: the drives, the start path and\n"
    "the simulated machine come from the INSTALLER_* settings of the\n"
    "environment (docs/virtual-pc.md), and the resident driver is commdrv,\n"
    "found on $INSTALLER_DRIVER, else $XDG_RUNTIME_DIR/commdrv.sock\n"
    "(docs/driver.md). The message file K7SVCMSG.ENC is taken from the folder\n"
    "the program starts from, else from beside this program, else from\n"
    "share/officemail/ of the installation.\n"
    "\n"
    "--help     this text\n"
    "--version  the program's name and version\n";

void run(pc::Pc& pc)
{
    // A run on these drives that was cut off is undone before anything
    // else; the first screen says so.
    const installer::InterruptedRunsReport cut_off = installer::UndoInterruptedRuns(pc.drives());
    driver::ResidentDriver resident(pc);
    std::optional<installer::OwnMessageFile> own = installer::OwnMessageFile::find(support::program_dir());
    installer::Program program(pc);
    if (own)
        program.set_message_fallback(&*own);
    installer::install_state(program).interrupted_runs = cut_off;
    installer::connect_key_hand_offs(program);
    installer::UseProgram use(program);
    installer::EntryChecks(pc);
    installer::StartUp();
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    if (const auto status = support::standard_option_as_started(args, "installer", kHelp))
        return *status;
    // Any other command line is read and passed over, as the program has no
    // arguments of its own.
    return pc::run_program("installer", run);
}
