// The installation's part of the program state.
#include "installer/run/install_state.h"

namespace installer {

InstallState& install_state(Program& program) { return program.install.get(); }

InstallState& install_state() { return install_state(current_program()); }

} // namespace installer
