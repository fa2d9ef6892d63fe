// The commands the run starts through the command interpreter: the unpack
// subroutine and the runner, which gives each command work folders of its
// own in place of the drives it writes.
#include "installer/run/run_steps.h"

#include "installer/program/program.h"
#include "installer/run/prompts.h"
#include "installer/run/work_folders.h"
#include "installer/screen/boxes.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"

namespace installer {

namespace {

constexpr int kUnpacking = 648;

} // namespace

int RunCommand(const std::string& line, const CommandTargets& targets)
{
    return RunInWorkFolders(line, targets);
}

int Unpack(const std::string& source, const std::string& target, const RunTexts& texts)
{
    pc::Pc& pc = current_program().pc();
    const int box = NoticeBox(16, -1, GetMessage(1, kUnpacking, source) + " " + target);
    pc.wait_ticks(18);
    pc.console().show_cursor(false);
    const std::string line = texts.unpack_command + " " + source + " " + target + texts.command_ending;
    // The program makes the target directory when it is missing, and may
    // leave its work beside it.
    const std::string into = TargetDirectory(target);
    const int code = RunCommand(line, {{}, {ParentDirectory(into)}, {into}});
    CloseBox(box);
    return code;
}

} // namespace installer
