// The commands the run starts through the command interpreter: the unpack
// subroutine and the runner that has the run record note what a command
// may change before it runs.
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
    return current_program().pc().command().run(line);
}

int Unpack(const std::string& source, const std::string& target, const RunTexts& texts)
{
    pc::Pc& pc = current_program().pc();
    const int box = NoticeBox(16, -1, GetMessage(msg::kUnpacking, source) + " " + target);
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
