// The template of an input field: one character per position of the answer
// saying what may be typed there, and the short form "(n)c" for n copies of
// the character c.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace installer {

// "(8)U" becomes "UUUUUUUU"; any other template is given back as it is.
std::string ExpandTemplate(std::string_view field_template);

// Whether `typed` may stand at a position whose (upper-case) template
// character is `rule`: "X" any character from blank up, "U" the same stored
// in national upper case, a digit d the digits up to d, "Y" or "N" the
// letters Y and N and the local yes and no letters. Gives the character to
// store, or nothing when it is refused.
std::optional<char> accept_character(char rule, char typed);

} // namespace installer
