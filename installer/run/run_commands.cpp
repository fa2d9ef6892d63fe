// The commands the run starts through the command interpreter: the unpack
// subroutine and the runner that has the run record note what a command
// may change before it runs, and has the interpreter confine the command's
// programs to exactly that (pc::WriteScope).
#include "installer/run/run_steps.h"

#include "installer/program/program.h"
#include "installer/run/prompts.h"
#include "installer/screen/boxes.h"
#include "pc/shell/command.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"

namespace installer {

int RunCommand(const std::string& line, const CommandTargets& targets)
{
    RunRecord& record = run_record();
    for (const std::string& path : targets.named)
        record.before_change(path);
    for (const std::string& directory : targets.added_to)
        record.before_writing_into(directory, false);
    for (const std::string& directory : targets.unpacked_into)
        record.before_writing_into(directory, true);
    pc::WriteScope scope;
    scope.files = targets.named;
    scope.folders = targets.added_to;
    scope.folders.insert(scope.folders.end(), targets.unpacked_into.begin(), targets.unpacked_into.end());
    return current_program().pc().command().run(line, scope);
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
