// The reply memo maker's entry: the command line, the run's lock, then the
// envelope pass.
#pragma once

#include <string>
#include <vector>

namespace replymemo {

// Runs the tool on its command line (args[0] is the program's name as it
// was typed) and gives the exit status: 0 after a complete run, 1 after a
// failure that stopped it or lost a memo.
int run(const std::vector<std::string>& args);

} // namespace replymemo
