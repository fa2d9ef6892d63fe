// The exit path: every end of the main module goes through it. Disk 1 is
// asked back first when it is not in the source drive; an abandoned run
// then takes away what it made and ends with exit code 1, a finished one
// puts the command that starts the installed program into the keyboard
// buffer.
#include "installer/run/install_run.h"

#include <cstdint>
#include <vector>

#include "installer/helpers/file_helpers.h"
#include "installer/program/exit_program.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "installer/run/run_steps.h"
#include "installer/screen/boxes.h"
#include "pc/bios/console.h"
#include "pc/bios/keyboard.h"
#include "pc/frontend/keys.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Stores the keystrokes of `text` in the BIOS keyboard buffer, as many as
// it takes.
void type_ahead(pc::Pc& pc, const std::string& text)
{
    for (const char c : text) {
        pc::Regs r {.ax = 0x0500, .cx = pc::key_of_char(static_cast<std::uint8_t>(c)).code};
        pc.intr(0x16, r);
        if (r.al() != 0)
            return;
    }
}

// "C:" Enter "\K7MAIL" Enter: DOS changes to the program drive and starts
// the installed program. Each of the two goes in whole or not at all, as
// far as the buffer has room beside keys the user typed ahead, so that no
// cut command runs.
void leave_start_command(Program& program)
{
    const InstallState& state = install_state(program);
    const std::string drive_change = std::string {state.program_drive, ':', '\r'};
    const std::string command = "\\" + state.texts.start_program + "\r";
    const std::size_t waiting = program.pc().keyboard().count();
    const std::size_t room = waiting < pc::kTypeAheadKeys ? pc::kTypeAheadKeys - waiting : 0;
    if (drive_change.size() + command.size() <= room)
        type_ahead(program.pc(), drive_change + command);
    else if (drive_change.size() <= room)
        type_ahead(program.pc(), drive_change);
}

} // namespace

void ExitPath()
{
    Program& program = current_program();
    InstallState& state = install_state(program);
    state.in_exit_path = true;
    const std::string source(1, state.source_drive);
    // Before the fixed texts are known there is no disk to ask back. An
    // abandon in this request comes back here: it ends the program without
    // asking again, so that the user can always leave.
    if (!state.asking_disk_1_back && !state.texts.setup_file.empty() &&
        CountFiles(source + state.texts.setup_file) == 0) {
        state.asking_disk_1_back = true;
        state.disk_counter = 0;
        DiskProtocol();
        state.asking_disk_1_back = false;
    }

    pc::Toolbox& box = program.toolbox();
    if (state.abort_flag) {
        run_record(program).undo();
        box.set_exit_code(1);
    } else if (state.program_drive != 0) {
        run_record(program).commit();
        const std::string flag = std::string(1, state.program_drive) + state.texts.success_flag;
        if (CountFiles(flag) > 0)
            box.remove(flag);
        leave_start_command(program);
    }

    CloseBox(-1);
    const ScreenSettings& screen = program.screen();
    pc::Console& console = program.pc().console();
    console.color(screen.ScreenFore, screen.ScreenBack, screen.ScreenBack);
    console.cls();
    ExitProgram(state.abort_flag ? 1 : 0);
}

} // namespace installer
