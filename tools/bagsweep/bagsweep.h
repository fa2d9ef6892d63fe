// The bag sweeper: one run deletes the files that a mailbag's first bag
// names.
#pragma once

#include <string>
#include <vector>

namespace bagsweep {

// Runs the tool on its command line (args[0] is the program's name as it
// was typed) and gives the exit status: 0, also after the usage line, or 1
// when the mailbag file could not be opened, locked or read to its end.
int run(const std::vector<std::string>& args);

} // namespace bagsweep
