// installer: installs the PC side of the mail service from its
// installation disks, on the virtual PC. It takes no arguments; --help and
// --version alone print their texts. Without settings of its own it runs
// on its embedded drives (installer/defaults/embedded_settings.h) and,
// when no driver answers, on a commdrv of its own for the run; the program
// then starts in its entry layer, which hands over to the main module's
// start-up, and the command prompt takes the start command it leaves.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/client.h"
#include "driver/resident_driver.h"
#include "installer/defaults/embedded_settings.h"
#include "installer/defaults/private_driver.h"
#include "installer/dialogue/start_up.h"
#include "installer/entry/entry_checks.h"
#include "installer/hot_keys/key_handoff.h"
#include "installer/journal/interrupted_runs.h"
#include "installer/messages/own_message_file.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "pc/machine/errors.h"
#include "pc/machine/machine.h"
#include "pc/runner.h"
#include "support/data_files.h"
#include "support/standard_options.h"

namespace {

// The installed documents: those of the installation the program lies in
// (the package lays them out beside bin/), else those of the prefix the
// build was configured for.
std::string documents_dir(const std::string& program_dir)
{
    const std::filesystem::path beside = std::filesystem::path(program_dir) / "../share/doc/officemail";
    std::error_code ec;
    if (std::filesystem::is_directory(beside, ec))
        return std::filesystem::weakly_canonical(beside, ec).string() + "/";
    return std::string(OM_DOCDIR) + "/";
}

// The help, with the places this program finds its diskettes and makes
// its drives in.
std::string help_text(const std::string& program_dir)
{
    const installer::EmbeddedPlaces places = installer::FindEmbeddedPlaces(program_dir);
    const std::string disks = places.disk_set ? *places.disk_set : std::string("(none found here)");
    const std::string data = places.data_dir.empty() ? std::string("$XDG_DATA_HOME/officemail") : places.data_dir;
    const std::string docs = documents_dir(program_dir);
    return "usage: installer\n"
           "\n"
           "Installs the PC side of the mail service from its installation diskettes,\n"
           "on a virtual PC in this terminal. It takes no arguments.\n"
           "\n"
           "Without settings it installs from the diskettes that come with it, in\n"
           "  " + disks + "\n"
           "(read only, in drive A:), onto the folders c and d of\n"
           "  " + data + "\n"
           "(drives C: and D:, made when missing, named again at the end), starting\n"
           "from A:\\INSTALL.EXE. Ctrl-F4 changes diskettes when the installation asks\n"
           "for the next one. When no resident driver answers, it starts a commdrv of\n"
           "its own for the run. Once installed, the virtual PC's command prompt runs\n"
           "the start command it leaves (C: and \\K7MAIL, which lists what was\n"
           "installed); \\K7MAIL TRIP sends a message round through the tools, and\n"
           "exit returns here.\n"
           "\n"
           "The INSTALLER_* settings of the environment replace each part:\n"
           "INSTALLER_DRIVES the drive map, INSTALLER_START the start path,\n"
           "INSTALLER_DRIVER the driver's socket, INSTALLER_SCRIPT a key script in\n"
           "place of the terminal; the others choose the simulated machine.\n"
           "\n"
           "--help     this text\n"
           "--version  the program's name and version\n"
           "\n"
           "More in the manual page (man installer) and in\n"
           "  " + docs + "docs/installer.md\n"
           "  " + docs + "docs/virtual-pc.md\n"
           "Exit status: 0 when installed, 1 when the installation was abandoned\n"
           "(Esc at the first question too) or no driver answered, 2 for bad\n"
           "settings or a bad script, 3 for a script that failed; 128 plus the\n"
           "signal's number for a signal before the installation run began.\n";
}

// What to do when no driver answers, for the end of a run that found none.
std::string driver_how_to(const std::string& name, const char* socket, const std::string& why)
{
    if (socket)
        return "no resident driver answers on INSTALLER_DRIVER (" + std::string(socket) +
               "): start one there with \"commdrv start --socket " + socket +
               " --line none\", or unset INSTALLER_DRIVER and " + name + " starts its own";
    return "no resident driver answers" + (why.empty() ? std::string() : " and none of its own started (" + why + ")") +
           ": start one with \"commdrv start --line none\", then run " + name + " again (man commdrv)";
}

struct Run {
    std::string name;
    std::string program_dir;
};

void run(pc::Pc& pc, const Run& how)
{
    // A run on these drives that was cut off is undone before anything
    // else; the first screen says so.
    const installer::InterruptedRunsReport cut_off = installer::UndoInterruptedRuns(pc.drives());
    // A driver of the run's own when none answers and none is named; it
    // ends with the run, however the run ends.
    const char* named_socket = std::getenv("INSTALLER_DRIVER");
    std::unique_ptr<installer::PrivateDriver> own_driver;
    std::string why_none;
    if (!named_socket && !driver::Client().answers())
        own_driver = installer::PrivateDriver::Start(how.program_dir, why_none);
    driver::ResidentDriver resident(pc, own_driver ? own_driver->socket() : std::string());
    std::optional<installer::OwnMessageFile> own = installer::OwnMessageFile::find(support::program_dir());
    installer::Program program(pc);
    if (own)
        program.set_message_fallback(&*own);
    installer::install_state(program).interrupted_runs = cut_off;
    installer::connect_key_hand_offs(program);
    installer::UseProgram use(program);
    installer::EntryChecks(pc);
    try {
        installer::StartUp();
    } catch (const pc::ProgramExit& end) {
        if (!resident.loaded() && end.code != 0)
            pc.add_notice(driver_how_to(how.name, named_socket, why_none));
        throw;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    const std::string program_dir = support::program_dir();
    if (const auto status = support::standard_option_as_started(args, "installer", help_text(program_dir)))
        return *status;
    const std::string name = support::started_name(args, "installer");
    // Any other command line is read and passed over, as the program has no
    // arguments of its own.
    const installer::EmbeddedSettings settings(program_dir, [](const char* n) { return std::getenv(n); });
    if (!settings.problem().empty()) {
        std::fprintf(stderr, "%s: %s\n%s: give the drives with INSTALLER_DRIVES (%s --help)\n", name.c_str(),
                     settings.problem().c_str(), name.c_str(), name.c_str());
        return 2;
    }
    pc::RunOptions options;
    options.getenv = [&settings](const char* n) { return settings.get(n); };
    options.command_prompt = true;
    options.shown_name = name;
    const Run how {name, program_dir};
    const int status = pc::run_program("installer", [&how](pc::Pc& pc) { run(pc, how); }, options);
    if (settings.embedded()) {
        std::printf("%s: drive C: is the folder %s\n", name.c_str(), settings.drive_c().c_str());
        std::printf("%s: drive D: is the folder %s\n", name.c_str(), settings.drive_d().c_str());
    }
    return status;
}
