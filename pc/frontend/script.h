// The scripted front end: keys from a script instead of a terminal, for
// tests. One command a line (blank lines and lines starting with "#" are
// passed over):
//
//   key NAME        a key: Enter, Esc, F1 to F12, Up, Down, Left, Right,
//                   Home, End, PgUp, PgDn, Ins, Del, Backspace, Tab, with
//                   Ctrl+, Alt+ and Shift+ (Alt+X, Ctrl+Left, Ctrl+Alt+X,
//                   Ctrl+Backspace, Shift+F1), CapsLock, ... (keys.h)
//   type TEXT       the characters of TEXT, one key each
//   typeahead KEYS  up to 15 keys put into the type-ahead buffer at once,
//                   as typed while the program is busy: key names and
//                   texts in double quotes ("C:" Enter F1 "yes")
//   wait TICKS      let TICKS clock ticks pass
//   expect TEXT     wait until TEXT stands on the screen, at most 5 seconds
//                   from the moment the program took the keys before it
//   swap A          the next disk in drive A: (or B:); after the last, none
//   swap A 2        disk 2 of the drive's list (counted from 1)
//   swap A disk2    the disk of the drive's list whose folder is so named
//   swap A none     no disk in the drive
//   mouse ROW COL   the mouse pointer to a cell, counted from 1
//   click BUTTON    left, right, middle or both
//   dump FILE       the 25 screen rows as UTF-8 text
//   dump FILE attributes
//                   the same, followed by 25 rows of the 80 attribute bytes,
//                   two hexadecimal digits each (screen_text.h)
//
// Keys are handed over one at a time, each when the program has taken the
// one before, as a person types; every other command also waits until the
// program has taken the last key, so that an expect looks at the screen
// the program shows after that key, not at the one before it. A typeahead
// refuses more keys than the buffer holds when the script is read. The run
// ends with a non-zero status when an expect fails (the message holds the
// screen), when the run outlives its time limit, or when the script is used
// up while the program still waits for a key (at once in a blocking read,
// after a second of polling otherwise). An end signal ends it at the next
// polling point, as in a terminal (end_signals.h). The commands a run did
// not come to are given by unused(), for the transcript.
#pragma once

#include "pc/machine/frontend.h"
#include "pc/frontend/keys.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Keyboard;

struct ScriptCommand {
    enum class Kind { key, type, typeahead, wait, expect, swap, mouse, click, dump };
    Kind kind = Kind::key;
    int line = 0;
    KeyPress key;
    std::vector<KeyPress> keys; // typeahead
    bool attributes = false;    // dump: with the attribute rows
    std::string text;  // type: PC bytes; expect: UTF-8; dump: file name; swap: the disk's folder name
    int a = 0, b = 0;  // wait: ticks; mouse: row and column; click: button mask;
                       // swap: drive letter and disk number (-1 = the next, 0 = none,
                       // kSwapByName = the disk that `text` names)
    std::string source; // the line as written, for the transcript

    static constexpr int kSwapByName = -2;
};

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a whole script; throws ScriptError naming the line at fault.
std::vector<ScriptCommand> parse_script(std::string_view text);

class ScriptFrontEnd : public FrontEnd {
public:
    static constexpr std::chrono::seconds kExpectLimit{5};
    static constexpr std::chrono::milliseconds kIdleLimit{1000};

    ScriptFrontEnd(std::vector<ScriptCommand> commands, std::chrono::seconds time_limit);
    void pump(Pc& pc, PollReason why) override;
    bool finished() const { return next_ >= commands_.size(); }
    // Whether a command other than a wait is left: the script has more to
    // say than letting time pass.
    bool goes_on() const;
    // The commands the run did not come to (the command that ended the
    // run, such as a failed expect, counts as carried out).
    std::vector<ScriptCommand> unused() const;

private:
    // Runs the current command; false when it has to wait.
    bool step(Pc& pc);
    // The commands that take more than one turn: a text typed one key at
    // a time, a wait for clock ticks, a wait for a text on the screen.
    bool type_next(Keyboard& kb, const ScriptCommand& c);
    bool wait_over(Pc& pc, const ScriptCommand& c);
    bool expect_met(Pc& pc, const ScriptCommand& c);

    std::vector<ScriptCommand> commands_;
    std::size_t next_ = 0;
    std::size_t typed_ = 0; // characters of the current type command handed over
    std::chrono::steady_clock::time_point start_;
    std::chrono::seconds time_limit_;
    std::optional<std::chrono::nanoseconds> wait_until_;
    std::optional<std::chrono::steady_clock::time_point> expect_deadline_;
    std::optional<std::chrono::steady_clock::time_point> idle_since_;
    bool ended_at_current_ = false; // the current command ended the run
};

} // namespace pc
