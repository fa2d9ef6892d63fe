// The commands the run starts through the command interpreter: the unpack
// subroutine and the runner, which gives each command work folders of its
// own in place of the drives it writes and confines its programs to its
// targets there.
#include "installer/run/run_steps.h"

#include "installer/program/program.h"
#include "installer/run/prompts.h"
#include "installer/run/work_folders.h"
#include "installer/screen/boxes.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"

namespace installer {

int RunCommand(const std::string& line, const CommandTargets& targets)
{
    return RunInWorkFolders(line, targets);
}

int Unpack(const std::string& source, const std::string& target, const RunTexts& texts)
{
    pc::Pc& pc = current_program().pc();
    const int box = NoticeBox(16, -1, GetMessage(msg::kUnpacking, source) + " " + target);
    pc.wait_ticks(18);
    pc.console().show_cursor(false);
    const std::string line = texts.unpack_command + " " + source + " " + target + texts.command_ending;
    // The program writes below the target directory only (its work goes
    // into a fresh directory inside it); the interpreter makes the
    // directory first when it is missing, so nothing beside it may change.
    const std::string into = TargetDirectory(target);
    const int code = RunCommand(line, {{}, {}, {into}});
    CloseBox(box);
    return code;
}

} // namespace installer
