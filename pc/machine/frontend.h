// What the virtual PC expects of a front end: a turn at every polling
// point, in which it takes input (terminal keys and mouse events, or the
// next script commands) into the type-ahead buffer and the mouse state and
// brings its view of the screen up to date. A front end ends the run by
// throwing ProgramExit (script used up, run bound reached, a signal).
#pragma once

namespace pc {

class Pc;

enum class PollReason {
    time,          // the program read the clock, waits or is idle
    key_empty,     // the program looked for a key and found none
    key_blocking,  // the program waits in a blocking keyboard read
    child_running, // a command runs and the program waits for its end
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual void pump(Pc& pc, PollReason why) = 0;
    // The speaker sounded.
    virtual void beep() {}
};

} // namespace pc
