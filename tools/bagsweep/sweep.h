// The sweep: reads the envelope section of a mailbag file's first bag and
// deletes every file that an entry names, with its companion files.
#pragma once

#include <string>

namespace bagsweep {

// Sweeps the mailbag file at `mailbag_path`, printing a line for every
// entry whose file could not be deleted. Gives the exit status: 0, or 1
// when the mailbag file could not be opened or read to the end.
int sweep(const std::string& mailbag_path);

} // namespace bagsweep
