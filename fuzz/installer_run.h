// The installation from a set of diskettes, for the fuzz targets of the
// files the run reads: the installer's start-up (the installation list and
// its colour line), the answers of the dialogue (a separate data drive D:,
// programs on C:, the directory MAIL), then the installation run with its
// disk rounds, item list, setup file and move list, on a virtual PC over
// the scratch directory. The unpack and finishing programs on the
// diskettes are placeholders that cannot be started, so each command the
// run builds fails as a damaged program would, and only the installer's
// own reading is under test.
//
// After every run: nothing was written beside the drives or onto the
// diskettes, every host path in a command line the run started lies on a
// drive, and an abandoned run left C: and D: as they were.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fuzz_pc.h"

namespace fuzz_run {

// The three diskettes of the sample set, with the files the run reads from
// them as the build puts them there (CR LF line ends) and placeholders for
// the archives and programs.
std::vector<fuzz_support::Tree> sample_disks();

// What C: holds before the run: a file of the user's.
fuzz_support::Tree user_files();

struct RunEnd {
    int code = 0;           // the program's exit code, or the front end's status
    bool by_program = true; // the program ended itself (else the user walked away)
    fuzz_support::Tree c, d;     // the drives afterwards
};

// Installs from `disks` onto C: holding `c`, and checks the run as told
// above.
RunEnd install(const std::vector<fuzz_support::Tree>& disks, const fuzz_support::Tree& c = user_files());

} // namespace fuzz_run
