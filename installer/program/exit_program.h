// ExitProgram: the end of the installer from anywhere. The on-screen clock
// goes off, the restart flag is deleted, and DOS ends the program.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// Switches the on-screen clock off, deletes the restart flag (the file that
// msg::kRestartFlag names) in the current directory, errors ignored, and ends
// the program with exit code `code` (or the code set with the toolbox's
// exit-code service). `last_words`, when not empty, is told to the user
// once the screen is gone, so that the reason of an early end stays
// readable after the terminal is restored.
[[noreturn]] void ExitProgram(int code, std::string_view last_words = {});

// The same end with the restart flag given by name, for the one end that
// cannot fetch a message: the message file itself is missing.
[[noreturn]] void EndProgram(const std::string& restart_flag, int code, std::string_view last_words);

} // namespace installer
