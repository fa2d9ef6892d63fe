// The program's end: clock off, restart flag gone, DOS terminate.
#include "installer/program/exit_program.h"

#include "installer/program/program.h"
#include "pc/dos/dos.h"
#include "pc/machine/errors.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {


void EndProgram(const std::string& restart_flag, int code, std::string_view last_words)
{
    Program& program = current_program();
    program.toolbox().clock_off();
    if (!restart_flag.empty())
        program.pc().dos().remove(restart_flag);
    try {
        program.pc().dos().terminate(code);
    } catch (pc::ProgramExit& end) {
        // The runner shows these words after restoring the terminal and
        // notes them in the transcript.
        end.message = std::string(last_words);
        throw;
    }
}

void ExitProgram(int code, std::string_view last_words)
{
    EndProgram(GetMessage(msg::kRestartFlag), code, last_words);
}

} // namespace installer
