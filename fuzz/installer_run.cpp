// The installation of the fuzz targets: the sample diskettes, the run
// itself with the dialogue's answers in place, and the checks after it.
#include "installer_run.h"

#include "fuzz_support.h"
#include "installer/program/program.h"
#include "installer/run/install_run.h"
#include "installer/run/install_state.h"
#include "installer/dialogue/start_up.h"
#include "pc/machine/errors.h"
#include "pc/machine/machine.h"

namespace fs = std::filesystem;
using fuzz_support::check;

namespace fuzz_run {

namespace {

// A file of the disk set's sources with CR LF line ends, as the build puts
// it on the diskettes.
std::string dos_text(const char* name)
{
    const std::string text = fuzz_support::read_file(fs::path(OM_DISK_SET_SOURCES) / name);
    check(!text.empty(), "a file of the sample disk set cannot be read");
    std::string out;
    for (const char c : text) {
        if (c == '\n' && (out.empty() || out.back() != '\r'))
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// The answers of the dialogue: a separate data drive, as a user who wants
// every step of the run.
void answer_questions()
{
    installer::InstallState& state = installer::install_state();
    state.installation_type = installer::InstallationType::separate_data_drive;
    state.program_drive = 'C';
    state.data_drive = 'D';
    state.directory = "MAIL";
    state.back_step = installer::BackStep::data_drive;
}

} // namespace

std::vector<fuzz_support::Tree> sample_disks()
{
    std::vector<fuzz_support::Tree> disks(3);
    for (int n = 1; n <= 3; ++n) {
        fuzz_support::Tree& disk = disks[static_cast<std::size_t>(n - 1)];
        disk["K7SVCMSG.ENC"] = fuzz_pc::message_file();
        disk["INSTALL.LST"] = dos_text("INSTALL.LST");
        disk["K7UNPACK.EXE"] = "a program that cannot be started here\r\n";
        disk["K7FINISH.EXE"] = "a program that cannot be started here\r\n";
        const std::string tag = n == 3 ? ".END" : ".TAG";
        disk["K7DISK" + std::to_string(n) + tag] = "Mail tools, installation disk " + std::to_string(n) + "\r\n";
    }
    fuzz_support::Tree& first = disks[0];
    for (const char* name : {"K7ITEMS.LST", "K7MOVE.LST", "K7SETUP.DAT", "K7READ.ME"})
        first[name] = dos_text(name);
    first["%DIR.K7A"] = "the installation directory's archive";
    first["%DIR/MAN.K7A"] = "the manual pages' archive";
    disks[1]["MAILTOOL.K7A"] = "the item's first piece";
    disks[2]["MAILTOOL.K7A"] = "the item's second piece";
    return disks;
}

fuzz_support::Tree user_files() { return {{"AUTOEXEC.BAT", "@echo off\r\nprompt $p$g\r\n"}}; }

RunEnd install(const std::vector<fuzz_support::Tree>& disks, const fuzz_support::Tree& c)
{
    fuzz_pc::Machine m({static_cast<int>(disks.size()), "A:\\INSTALL.EXE"});
    for (std::size_t n = 0; n < disks.size(); ++n)
        fuzz_support::put_tree(m.disk(static_cast<int>(n + 1)), disks[n]);
    fuzz_support::put_tree(m.c(), c);
    const fuzz_support::Tree c_before = fuzz_support::snapshot(m.c());
    const fuzz_support::Tree d_before = fuzz_support::snapshot(m.d());
    std::vector<fuzz_support::Tree> disks_before;
    for (std::size_t n = 0; n < disks.size(); ++n)
        disks_before.push_back(fuzz_support::snapshot(m.disk(static_cast<int>(n + 1))));

    // A directory that cannot be made: go on and ignore further errors, so
    // that the run goes on to its end. The disk asked for is put in.
    fuzz_pc::AnsweringUser user({{fuzz_pc::message_text(msg::kDirectoryError), {"Down", "Down", "Enter"}}});
    user.insert_disks_on(fuzz_pc::message_text(msg::kNextDiskPrompt),
                         [] { return installer::install_state().disk_counter + 1; });
    m.pc().set_front_end(&user);
    m.start_installer();

    RunEnd end;
    try {
        installer::PrepareInstallation();
        answer_questions();
        installer::RunInstallation();
    } catch (const pc::ProgramExit& e) {
        end.code = e.code;
        end.by_program = e.kind == pc::ProgramExit::Kind::terminate;
    }
    m.pc().set_front_end(nullptr);

    m.check_contained();
    for (std::size_t n = 0; n < disks.size(); ++n)
        check(fuzz_support::snapshot(m.disk(static_cast<int>(n + 1))) == disks_before[n], "the run wrote onto a diskette");
    m.check_command_paths();
    end.c = fuzz_support::snapshot(m.c());
    end.d = fuzz_support::snapshot(m.d());
    if (end.by_program) {
        check(end.code == 0 || end.code == 1, "the installer ended with a code other than 0 or 1");
        if (end.code == 1)
            check(end.c == c_before && end.d == d_before, "an abandoned run left the drives changed");
    }
    return end;
}

} // namespace fuzz_run
