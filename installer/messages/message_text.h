// What the message service does to a text after reading it: the "<INSERT>"
// placeholder is replaced by the caller's text, and a trailing help
// reference "(HELP=topic)" is cut off.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace installer {

// Upper-cases a text in place (the national upper case of the program).
using UpperCaser = std::function<void(std::string&)>;

// Replaces the first "<INSERT>", matched without regard to case, by
// `insert` (which may be empty). Only a text holding a "<" is upper-cased
// for the search.
void replace_insert(std::string& text, std::string_view insert, const UpperCaser& upper);

// Cuts the text before its first "(HELP=" and gives the topic: what
// follows "(HELP=" less the last character (the closing parenthesis).
// Nothing when the text holds no "(HELP=".
std::optional<std::string> cut_help(std::string& text);

} // namespace installer
