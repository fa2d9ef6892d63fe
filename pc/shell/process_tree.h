// No process a started program leaves behind outlives its command. Each
// host program runs under a keeper: a small process forked from the
// installer, leader of a session and process group of its own (so without
// a controlling terminal), and a child subreaper, so that every process the
// program leaves behind, in whatever session or group it puts itself,
// comes back to the keeper as its child. The keeper starts the program,
// waits for it, and once it has ended kills every process still left below
// itself and reaps them, then ends with the program's exit code (128 + the
// signal's number when a signal ended it). SIGTERM to the keeper ends the
// program and everything below it at once; so does the end of the
// installer, whatever ends it (SIGKILL too), through the keeper's
// parent-death signal. The program itself gets SIGKILL as its parent-death
// signal, should the keeper go first.
//
// The installer is a child subreaper too: were the keeper killed before it
// could clear up, what it leaves comes back to the installer, which ends
// every child it did not have before the command (end_new_children).
//
// Everything the keeper does runs between fork and exec, where only system
// calls may be made: nothing here allocates.
#pragma once

#include <sys/types.h>

#include <vector>

namespace pc {

// The processes whose parent is `parent`, at most `max` of them, into
// `out`; gives how many. Reads /proc with system calls only.
int child_processes(pid_t parent, pid_t* out, int max) noexcept;

// Makes the calling process a child subreaper (once; later calls do
// nothing).
void become_subreaper() noexcept;

// The children of this process now, for end_new_children.
std::vector<pid_t> children_now();

// Kills and reaps every child of this process that is not in `before`,
// again and again while more come back, for a bounded time.
void end_new_children(const std::vector<pid_t>& before);

// In the keeper: kills every process below the caller and reaps them, for
// a bounded time. Only system calls.
void end_every_child() noexcept;

// Ends the keeper `keeper` and everything below it (SIGTERM, then SIGKILL
// should it not end within two seconds) and reaps it.
void end_keeper(pid_t keeper) noexcept;

} // namespace pc
