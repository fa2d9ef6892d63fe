// The module of the F3 key: the F3 reset, which clears the abort flag of the
// common data block, and the F3 handler, which has nothing to do in this
// program.
#pragma once

namespace installer {

// Puts 0 into the abort flag (field 47) of the current program.
void F3Reset();

// Present for the key dispatch; does nothing.
void F3Handler();

} // namespace installer
