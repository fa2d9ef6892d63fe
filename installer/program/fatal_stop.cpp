// The alarm and the fatal ends of the program.
#include "installer/program/fatal_stop.h"

#include <string>

#include "installer/messages/message_service.h"
#include "installer/program/exit_program.h"
#include "installer/program/program.h"
#include "pc/machine/machine.h"

namespace installer {

namespace {

constexpr std::uint16_t kAlarmDivisor = 1331;
constexpr std::uint32_t kAlarmTicks = 2;
constexpr int kAlarmBeeps = 3;

// The restart flag by its own name: without the message file its message
// cannot be fetched.
constexpr const char* kRestartFlag = "restart.flg";

} // namespace

void StopWithoutMessages()
{
    pc::Pc& pc = current_program().pc();
    for (int beep = 0; beep < kAlarmBeeps; ++beep) {
        pc.tone(kAlarmDivisor, kAlarmTicks);
        pc.wait_ticks(kAlarmTicks);
    }
    EndProgram(kRestartFlag, kFatalExitCode,
               std::string("the message file ") + MessageService::kDefaultFile + " cannot be found");
}

void StopWithText(std::string_view text)
{
    current_program().pc().console_write(std::string(text) + "\r\n");
    ExitProgram(kFatalExitCode, text);
}

} // namespace installer
