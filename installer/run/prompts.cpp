// The main module's prompt subroutines: the notice box and its placement,
// the choice bar, the yes/no and typed questions, the bare field, the error
// notice, the title box and the acknowledged notice.
#include "installer/run/prompts.h"

#include <string>

#include "installer/errors/error_box.h"
#include "installer/input/f3key.h"
#include "installer/input/input_box.h"
#include "installer/lists/pick_list.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "installer/screen/boxes.h"
#include "installer/screen/status_lines.h"
#include "installer/shared/common_fields.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"

namespace installer {

namespace {

// Template only for the layout of a yes/no question: the choice bar is placed from the field
// position it gives, and nothing is typed into it.
constexpr std::string_view kYesNoField = "XXXXXX";
constexpr char kFill = 95;

// A fixed text of the state, fetched when start-up has not done so yet.
const std::string& fixed_text(std::string& text, messages::MessageId message)
{
    // Empty text doubles as "not fetched yet". The result refers to the caller's own string, so
    // later calls with that string reuse it.
    if (text.empty())
        text = GetMessage(message);
    return text;
}

} // namespace

// Holds for one NoticeBox call, which clears it after printing. Question passes the value on too,
// but does not clear it itself.
void SetNoticeHighlight(int highlight) { install_state().notice_highlight = highlight; }

int NoticeBox(int row, int column, std::string_view text)
{
    const int length = static_cast<int>(text.size());
    // A zero in either argument replaces both, so row 0 with column -1 goes by the cursor and is
    // not centred. With the cursor at row 5, column 10 the box starts at row 4, column 11, which
    // puts its middle row on the cursor's row; on row 1 the top stays at 1.
    if (row == 0 || column == 0) {
        const pc::Console& console = current_program().pc().console();
        row = console.row() == 1 ? 1 : console.row() - 1;
        column = console.column() + 1;
    } else if (column < 0) {
        column = centre_column(length);
    }
    int top = row;
    int left = column;
    // The frame adds one cell on each side: five characters at row 3, column 10 take rows 3 to 5
    // and columns 10 to 16.
    int bottom = row + 2;
    int right = column + length + 1;
    const int handle = OpenBox(top, left, bottom, right, "");
    InstallState& state = install_state();
    BoxPrint(1, 1, handle, text, state.notice_highlight);
    state.notice_highlight = 0;
    return handle;
}

Choice ChoiceBar(std::string_view choices, int row, int column)
{
    Choice choice;
    int handle = 0;
    const PickResult picked =
        PickList(choices, handle, {.close_box = true, .selected = 1, .top = 1, .row = row, .column = column});
    choice.text = picked.text;
    // Esc is recognised by its text and its number forced to 0, so callers may test either. An
    // entry that reads the same as the Esc answer would count as Esc too.
    choice.number = picked.text == kEscAnswer ? 0 : picked.index;
    return choice;
}

std::string Question(std::string_view prompt, std::string_view field_template, int row, int column)
{
    if (common_data().number(field::kAbort) == 1)
        F3Reset();
    std::string form(field_template);
    UpperCase(form);

    if (form == "Y" || form == "N") {
        const std::string other = form == "Y" ? "N" : "Y";
        // The template letter is the default: its message must list that answer first, because
        // entry 1 is the one selected at the start and is returned as `form`. For "n" the bar
        // gives "N" for entry 1, "Y" for entry 2 and "X" after Esc.
        const std::string choices = GetMessage(form == "Y" ? msg::kYesNo : msg::kNoYes);
        const InputBoxPlace place = InputBoxLayout(row, column, prompt, kYesNoField, "", install_state().notice_highlight);
        const Choice choice = ChoiceBar(choices, place.field_row + 1, place.field_col);
        CloseBox(place.handle);
        if (choice.number == 1)
            return form;
        if (choice.number == 2)
            return other;
        return std::string(kEscAnswer);
    }
    return InputBox(prompt, form,
                    {.row = row, .column = column, .highlight = install_state().notice_highlight, .fill = kFill});
}

std::string BareField(int row, int column, std::string_view field_template)
{
    // Passing through Question means that a "Y" or "N" template still brings up the choice bar
    // here.
    return Question("", field_template, row, column);
}

void ErrorNotice(messages::MessageId message, std::string_view insert)
{
    ErrorBox(message, insert);
}

void TitleBox()
{
    InstallState& state = install_state();
    current_program().pc().console().cls();
    // The old handle is overwritten, so a title box still open has to be closed before this call,
    // as the data-drive phase does.
    state.title_box = NoticeBox(3, -1, fixed_text(state.texts.title, msg::kTitle));
}

void AcknowledgedNotice(int row, std::string_view text, int bar_row)
{
    InstallState& state = install_state();
    const int handle = NoticeBox(row, -1, text);
    // A notice at row 7 fills rows 7 to 9, so the default bar starts at row 10. The answer is
    // dropped: Esc acknowledges as well.
    ChoiceBar(fixed_text(state.texts.acknowledge, msg::kAcknowledge), bar_row < 0 ? row + 3 : bar_row, -1);
    CloseBox(handle);
}

} // namespace installer
