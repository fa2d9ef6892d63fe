// The program state, its hooks, and the current program.
#include "installer/program/program.h"

#include <stdexcept>

#include "installer/helpers/text_helpers.h"
#include "installer/program/fatal_stop.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Ties the installer's services into one program state and lets free functions reach it through a
// single current pointer. A UseProgram scope sets that pointer, and every free function here goes
// through current_program(), which throws while none is set.
Program* current = nullptr;

} // namespace

// The callbacks hold `this`, so the object must stay at its address, and they reach members that
// may not be built yet, so none may run during construction. Fetching and upper-casing depend on
// each other: only a text with a "<" is upper-cased, which lets the case pairs be fetched without
// needing themselves.
Program::Program(pc::Pc& pc)
    : pc_(pc),
      blocks_([this](messages::MessageId message) { StopWithText(messages_.fetch(message)); }),
      files_(pc.dos()),
      case_([this] { return messages_.fetch(msg::kCasePairs); }),
      messages_(files_, common_, blocks_, [this](std::string& text) { case_.upper(text); },
                MessageService::Hooks {{}, [] { StopWithoutMessages(); }}),
      toolbox_(std::make_unique<pc::Toolbox>(pc))
{
}

Program::~Program() = default;

void Program::set_message_notice(std::function<void(const std::string&)> notice)
{
    // Both hooks are replaced together, so the fatal stop is given again; left out, a missing
    // message file would end in abort().
    messages_.set_hooks(MessageService::Hooks {std::move(notice), [] { StopWithoutMessages(); }});
}

void Program::set_message_fallback(MessageFileAccess* fallback)
{
    files_.set_fallback(MessageService::kDefaultFile, fallback);
}

// The previous program is kept so that scopes can nest; they must end in reverse order.
UseProgram::UseProgram(Program& program) : previous_(current) { current = &program; }

UseProgram::~UseProgram() { current = previous_; }

Program& current_program()
{
    if (current == nullptr)
        throw std::logic_error("the installer's program state is used before it was set up");
    return *current;
}

CommonData& common_data() { return current_program().common(); }

BlockStore& block_store() { return current_program().blocks(); }

ScreenSettings& screen_settings() { return current_program().screen(); }

pc::Toolbox& toolbox() { return current_program().toolbox(); }

std::string GetMessage(messages::MessageId message, std::string_view insert)
{
    return current_program().messages().fetch(message, insert);
}

void SuspendMessages() { current_program().messages().suspend(); }

// Asking for the mark resumes a suspended service, which reopens the message file.
std::int16_t MessagePoolFill() { return current_program().messages().fill_mark(); }

void UpperCase(std::string& text) { current_program().national_case().upper(text); }

// The added DOS argument selects the two-parameter overload, so this does not call itself.
int CountFiles(std::string_view pattern) { return CountFiles(current_program().pc().dos(), pattern); }

std::uint32_t FileSize(std::string_view name) { return FileSize(current_program().pc().dos(), name); }

std::string ReadSmallFile(std::string_view name) { return ReadSmallFile(current_program().pc().dos(), name); }

} // namespace installer
