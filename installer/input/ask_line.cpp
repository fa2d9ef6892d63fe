// AskLine over InputBox.
#include "installer/input/ask_line.h"

#include "installer/input/input_box.h"

namespace installer {

std::string AskLine(std::string_view field_template, std::string_view prompt, std::string_view title,
                    std::string_view value)
{
    return InputBox(prompt, field_template,
                    {.row = kCentredBoxRow, .column = kCentredColumn, .value = value, .title = title,
                     .fill = kDefaultFill});
}

} // namespace installer
