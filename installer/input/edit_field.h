// EditField: the single-line editor of the input boxes, at a given place
// on the screen. It shows the answer over a row of fill characters, takes
// keys from GetKey until Enter, Esc or a key it does not handle itself,
// scrolls sideways when the field runs into a box border, keeps the
// answers history and can hide what is typed.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// The mark of an empty position in the edit buffer.
inline constexpr char kEmptyPosition = '\x01';
// What the editor gives back on Esc.
inline constexpr char kEscapeResult = '\b';

// Edits `value` (cut to the template's length) under `field_template` at
// (row, col) of the screen, counted from 1, with empty positions shown as
// the character `fill`. Gives the answer (Enter), character 8 (Esc), or
// character 0, the scan code and the whole edit buffer for an extended key
// the editor does not handle (a notification is the scan code 255).
std::string EditField(std::string_view field_template, int row, int col, char fill, std::string_view value,
                      bool hidden);

} // namespace installer
