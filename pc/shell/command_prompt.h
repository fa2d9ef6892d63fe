// The command prompt of the virtual PC: what a person meets when a program
// ends and leaves keys for DOS's command interpreter, as on a PC when a
// program returns to DOS. It shows the prompt (the DOS variable PROMPT,
// "$P$G" when it is not set: "C:\>"), reads a line from the keyboard with
// DOS's editing keys, runs it through the command interpreter (built-in
// commands, programs, batch files, each confined as every program the
// interpreter starts), and goes on until "exit".
//
// The editing keys: a character goes in at the end (at most 127 of them;
// beyond that the key beeps), Backspace and Left take the last one back,
// Esc drops the line ("\" and a new line), F1 and Right copy the next
// character of the line before, F3 the rest of it, Ctrl+C drops the line
// ("^C"), Enter runs it.
#pragma once

#include <string>

namespace pc {

class Pc;

// The longest command line DOS reads.
inline constexpr std::size_t kCommandLineLength = 127;

// Reads command lines and runs them until "exit".
void run_command_prompt(Pc& pc);

// One line typed at the cursor, echoed as it is typed; `last` is the line
// before, which F1, Right and F3 copy from.
std::string read_command_line(Pc& pc, const std::string& last);

// The prompt that PROMPT stands for now: $P the current drive and
// directory, $N the drive, $G ">", $L "<", $B "|", $Q "=", $$ "$", $_ a new
// line; any other $ sequence shows nothing.
std::string prompt_text(Pc& pc);

} // namespace pc
