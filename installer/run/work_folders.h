// The work folders the run's commands write in. A program that a diskette
// names is a host program the run cannot follow, so it never writes on a
// drive itself: while its command runs, each drive the command writes is
// mapped to a fresh folder of the run's own inside that drive's folder
// (under a name DOS never lists), which holds only what the command is
// handed: the directories on the way to its targets, the files it may
// replace (moved in when the run made them, else copied), and copies of
// the files it reads from that drive, its program among them. Once the
// program has worked, the run moves what it left there into place on the
// drive, each name noted in the journal before it changes (a file that
// stood there keeps a second name or a copy); names DOS would not show,
// links and devices stay behind, and no file keeps a set-user-ID or
// set-group-ID bit. A command that failed leaves the drive as it was. The
// folder goes after the command; its line in the journal makes an undo
// take it away should the run end first.
#pragma once

#include <string>

#include "installer/run/run_steps.h"

namespace installer {

// Runs `line` through the command interpreter with the drives of
// `targets` mapped to work folders, and moves the result into place when
// the command gives 0. Gives the command's exit code, or 1 when its
// result cannot be put in place (something stands in a name's way).
int RunInWorkFolders(const std::string& line, const CommandTargets& targets);

} // namespace installer
