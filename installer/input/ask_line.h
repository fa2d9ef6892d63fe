// AskLine: the short form of the input box that the hot keys, the error
// box and the message service use to ask one line in a centred box.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// InputBox centred at row 10, without status line, highlight or hiding,
// with the default fill.
std::string AskLine(std::string_view field_template, std::string_view prompt, std::string_view title,
                    std::string_view value);

} // namespace installer
