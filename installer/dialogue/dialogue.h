// The questions of the installation, asked in turn: the kind of
// installation, the confirmation of the edition, the program drive, the
// data drive and the installation directory. Esc in a question leads back
// to an earlier one; Esc in the first, or a "no" to the edition, abandons.
#pragma once

#include <string>

namespace installer {

// Asks the questions until each has an accepted answer, which goes into
// the state. Leaves through the exit path when the user abandons.
void AskQuestions();

// Whether `name` (trimmed, at most eight characters) can become the
// installation directory on `drive`: no character of the refused list
// (msg::kRefusedCharacters) or a blank, none below code 21, and the drive takes a
// directory of that name.
bool DirectoryNameUsable(char drive, const std::string& name);

} // namespace installer
