// ErrorBox: a message in the one-line input box, with one beep.
// The box takes a single character of any kind; whatever the user types
// there is dropped, so no answer of an error box reaches a later dialogue.
#include "installer/errors/error_box.h"

#include <string>

#include "installer/input/ask_line.h"
#include "installer/program/program.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

constexpr std::string_view kAnyCharacter = "X";
// The input box opens no box for an empty prompt; a message that could not
// be found still gets its box, with a blank for a prompt.
constexpr std::string_view kBlankPrompt = " ";

} // namespace

void ErrorBox(messages::MessageId message, std::string_view insert)
{
    const std::string text = GetMessage(message, insert);
    toolbox().beep();
    AskLine(kAnyCharacter, text.empty() ? kBlankPrompt : std::string_view(text), "", "");
}

} // namespace installer
