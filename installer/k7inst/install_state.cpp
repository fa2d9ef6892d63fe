// The one state of the main module, made on first use and kept for the
// whole run of the program.
#include "installer/k7inst/install_state.h"

namespace installer {

InstallState& install_state()
{
    static InstallState state;
    return state;
}

} // namespace installer
