// The program's end: clock off, restart flag gone, DOS terminate.
#include "installer/cmnsubs/exit_program.h"

#include "installer/cmnsubs/services.h"
#include "pc/dos.h"
#include "pc/errors.h"
#include "pc/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Message (2,194): the restart flag, deleted on every end.
constexpr int kRestartFlagNumber = 194;

} // namespace

void EndProgram(const std::string& restart_flag, int code, std::string_view last_words)
{
    Services& services = current_services();
    services.toolbox().clock_off();
    if (!restart_flag.empty())
        services.pc().dos().remove(restart_flag);
    if (last_words.empty())
        services.pc().dos().terminate(code);
    // A terminate that also tells the host why: the runner shows the text
    // after restoring the terminal and notes it in the transcript.
    pc::ProgramExit end;
    end.kind = pc::ProgramExit::Kind::terminate;
    end.code = services.pc().dos().exit_code_for(code);
    end.message = std::string(last_words);
    throw end;
}

void ExitProgram(int code, std::string_view last_words)
{
    EndProgram(GetMessage(2, kRestartFlagNumber), code, last_words);
}

} // namespace installer
