// InputBox and its layout: the status line of the question, the box, and
// the loop that runs the editor again after each key it hands back.
#include "installer/input/input_box.h"

#include <algorithm>

#include "installer/helpers/text_helpers.h"
#include "installer/input/edit_field.h"
#include "installer/input/edit_template.h"
#include "installer/input/get_key.h"
#include "installer/program/program.h"
#include "installer/screen/boxes.h"
#include "installer/screen/screen_layout.h"
#include "installer/screen/status_lines.h"
#include "installer/shared/common_fields.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"
#include "pc/bios/video.h"

namespace installer {

InputBoxPlace InputBoxLayout(int row, int col, std::string_view prompt, std::string_view field_template,
                             std::string_view title, int highlight)
{
    int top = row, left = col, bottom = row + 1, right = 0;
    const int prompt_length = static_cast<int>(prompt.size());
    const int field_length = static_cast<int>(field_template.size());
    if (field_length < prompt_length) {
        if (left < 0)
            left = centre_column(prompt_length);
        right = left + prompt_length + 1;
    } else {
        if (left < 0)
            left = centre_column(field_length);
        left = std::max(left, kBoxLeftColumn);
        right = left + field_length + 1;
        if (right >= pc::kScreenColumns)
            right = kBoxRightColumn;
    }
    InputBoxPlace place;
    place.handle = OpenBox(top, left, bottom, right, title);

    int prompt_col = 1, field_row = 1, field_col = 1;
    if (prompt_length < field_length)
        prompt_col = (right - left + 1) / 2 - prompt_length / 2;
    else
        // Half the difference, a half going to the even neighbour.
        field_col = half_to_even(prompt_length - field_length) + 1;
    BoxPrint(0, prompt_col, place.handle, prompt, highlight);
    place.field_row = top + field_row;
    place.field_col = left + field_col;
    return place;
}

std::string InputBox(std::string_view prompt, std::string_view field_template, const InputBoxOptions& options)
{
    int row = options.row, col = options.column;
    char fill = options.fill;
    CommonData& common = common_data();
    common.put_number(field::kInputBoxActive, 1);
    if (row == 0 || col == 0) {
        const pc::Console& console = current_program().pc().console();
        row = std::max(console.row() - 1, 1);
        col = console.column() + 1;
    }
    const std::string expanded = ExpandTemplate(field_template);

    int handle = 0, field_row = row, field_col = col;
    if (!prompt.empty()) {
        if (row == kCentredBoxRow) {
            row = kCentredInputBoxRow;
            col = kCentredColumn;
        } else {
            StatusLine(" " + GetMessage(msg::kInputStatus) + " ", "  " + GetMessage(msg::kHelpLabel) + "  ",
                       " " + GetMessage(msg::kBackLabel) + " ");
        }
        const InputBoxPlace place = InputBoxLayout(row, col, prompt, expanded, options.title, options.highlight);
        handle = place.handle;
        field_row = place.field_row;
        field_col = place.field_col;
    }
    if (fill == 0)
        fill = kDefaultFill;

    std::string start(options.value);
    std::string result;
    for (;;) {
        result = EditField(
            expanded, {.row = field_row, .column = field_col, .fill = fill, .value = start, .hidden = options.hidden});
        if (result.empty() || result[0] != '\0')
            break;
        start = result.substr(2);
        HandOverKey(static_cast<unsigned char>(result[1]), msg::kInputBoxContext);
    }

    CloseBox(handle);
    if (result == std::string(1, kEscapeResult))
        result = "X";
    TrimText(result);
    common.put_number(field::kInputBoxActive, 0);
    return result;
}

} // namespace installer
