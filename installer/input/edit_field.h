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

// Where the field goes and how it starts.
struct EditFieldOptions {
    int row = 0, column = 0;   // of the screen, counted from 1
    char fill = '_';           // shown in the empty positions
    std::string_view value {}; // the answer to start with, cut to the template's length
    bool hidden = false;       // asterisks in place of the typing, and no history
};

// Edits the answer under `field_template`. Gives the answer (Enter),
// character 8 (Esc), or character 0, the scan code and the whole edit
// buffer for an extended key the editor does not handle (a notification is
// the scan code 255).
std::string EditField(std::string_view field_template, const EditFieldOptions& options);

} // namespace installer
