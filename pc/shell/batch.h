// Batch files: the command interpreter runs a .BAT file line by line.
// Each line has %0 to %9 replaced by the batch file's name and arguments,
// %% by %, and %NAME% by the DOS environment variable NAME; a line
// beginning with ":" is a label; "@" keeps a line from being shown while
// "echo on" is in force. "goto", "shift", "if" and "call" steer the run;
// a batch file started from another without "call" ends the first one, as
// it does in DOS.
//
// A batch file can loop forever ("goto" back to its start), and the
// installer that runs it must not hang: after kBatchStepLimit lines in
// one run, counted over all the batch files it starts, the run stops with
// a message and exit code 1. Batch files nest at most kBatchDepthLimit
// deep.
#pragma once

#include "pc/shell/command_env.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class CommandInterpreter;

inline constexpr long kBatchStepLimit = 10000;
inline constexpr int kBatchDepthLimit = 16;

struct BatchFrame {
    std::vector<std::string> lines;
    std::vector<std::string> args;   // %0, %1, ...; shift drops the first
    std::size_t next = 0;            // the line to run next
    std::optional<std::string> jump; // the label a goto asks for
    int depth = 1;
    bool calling = false; // the line that runs now is a "call"
    bool chained = false; // a batch file started without "call": this one ends
};

// The line with its %-references replaced.
std::string expand_batch_line(std::string_view line, const std::vector<std::string>& args,
                              const DosEnvironment& env);

// Runs the batch file at host path `file`; `args` are the words of its
// command line (args[0] the name as given). Gives the exit code of the
// last program it ran (DOS's errorlevel), or 1 when stopped.
int run_batch(CommandInterpreter& shell, const std::filesystem::path& file, std::vector<std::string> args);

} // namespace pc
