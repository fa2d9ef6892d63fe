// Running a program on the virtual PC from a host main():
//
//   int main() { return pc::run_program("pcdemo", demo); }
//
// The runner reads the settings (pc/machine/settings.h), builds the
// machine, starts the scripted front end when INSTALLER_SCRIPT is set and
// the terminal front end otherwise, and calls the program. The program ends
// by returning (exit code 0) or through DOS terminate from any depth (a
// ProgramExit exception, see pc/machine/errors.h), after which the command
// prompt may take the keys it left (RunOptions). On every way out the
// runner restores the terminal, shows the keystrokes left in the type-ahead
// buffer as the host command they stand for, and ends the transcript with
// the exit code. It gives the host exit status: the program's exit code, 2
// for bad settings or a bad script, 3 for a script that failed or was used
// up, 124 when the run outlived its limit, 128 + n after signal n, 70 for a
// fault of the emulated machine. A scripted run that never reaches a
// polling point is stopped (status 124) ten seconds after its limit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc {

class Pc;

using Program = std::function<void(Pc&)>;

// What a program asks of its run beyond the defaults.
struct RunOptions {
    // Where the settings are read: a variable's value, or null when it is
    // unset. Empty: the process environment. A program gives its own
    // defaults for the settings the environment leaves unset this way.
    std::function<const char*(const char*)> getenv;
    // When the program ends with exit code 0 and leaves keys in the
    // type-ahead buffer, they go to the command prompt (pc/shell/
    // command_prompt.h), which runs until "exit", as DOS takes over when a
    // program ends. A scripted run does so only while its script goes on
    // (has commands left other than waits); a script used up at the prompt
    // ends it as "exit" does.
    bool command_prompt = false;
    // The name the run's messages on standard error and standard output go
    // under, as the program was started ("officemail-installer"); empty:
    // the name run_program is given, which also names the default start
    // path.
    std::string shown_name;
};

int run_program(const std::string& name, const Program& program, const RunOptions& options = {});

// The keystrokes left in the buffer: a readable form ("C:<Enter>\K7<Enter>")
// and the host command the complete lines stand for ("cd /x/c && /x/c/K7").
std::string describe_keys(const std::vector<std::uint16_t>& codes);
std::string host_command_of_keys(Pc& pc, const std::vector<std::uint16_t>& codes);

} // namespace pc
