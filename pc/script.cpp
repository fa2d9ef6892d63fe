// Script parsing and the scripted front end's turns.
#include "script.h"

#include "support/cp437.h"
#include "errors.h"
#include "keyboard.h"
#include "machine.h"
#include "mouse.h"
#include "screen_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <thread>

namespace pc {

namespace {

// Turns script text into a list of commands and plays that list against the machine, a little with
// each call of pump. parse_script checks the lines as it reads and throws at the first bad one, so
// a list it returns is complete. pump tests the time limit, calls step until a command has to
// wait, and ends the run when the program wants keys that a used-up script cannot give. step says
// whether the command at next_ is done; typed_, wait_until_ and expect_deadline_ carry an
// unfinished one over to the next call. Failures during play leave as a thrown ProgramExit.
[[noreturn]] void bad(int line, const std::string& what)
{
    throw ScriptError("script line " + std::to_string(line) + ": " + what);
}

int to_int(int line, const std::string& text, int lo, int hi)
{
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, because strtol leaves end at the terminating zero there just
    // as after a good number. A text like "12x" fails since end stops at the x, and a value too
    // big for a long comes back clamped and fails the range.
    if (text.empty() || *end != '\0' || v < lo || v > hi)
        bad(line, "\"" + text + "\" is not a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int>(v);
}

[[noreturn]] void end_run(ProgramExit::Kind kind, int code, const std::string& message)
{
    ProgramExit e;
    e.kind = kind;
    e.code = code;
    e.message = message;
    throw e;
}

// The keys of a typeahead command: key names, and texts in double quotes
// whose characters are one key each.
std::vector<KeyPress> typeahead_keys(int line, std::string_view args)
{
    std::vector<KeyPress> keys;
    // A search that starts at or past the end gives npos, so a key name or closing quote at the
    // very end finishes the loop.
    for (std::size_t i = args.find_first_not_of(" \t"); i != std::string_view::npos;
         i = args.find_first_not_of(" \t", i)) {
        if (args[i] == '"') {
            std::size_t close = args.find('"', i + 1);
            if (close == std::string_view::npos)
                bad(line, "a text of typeahead has no closing quote");
            auto bytes = support::utf8_to_cp437(args.substr(i + 1, close - i - 1));
            if (!bytes || bytes->empty())
                bad(line, "typeahead needs text in the PC character set between its quotes");
            for (char ch : *bytes)
                keys.push_back(key_of_char(static_cast<std::uint8_t>(ch)));
            // The next item may follow the quote directly, without a blank: "ab""c" gives the keys
            // a, b and c.
            i = close + 1;
            continue;
        }
        std::size_t end = std::min(args.find_first_of(" \t", i), args.size());
        std::string name(args.substr(i, end - i));
        auto k = key_by_name(name);
        if (!k)
            bad(line, "\"" + name + "\" is no key name (a text goes in double quotes)");
        // Step hands these keys to press, while a lock key has code 0 and is switched by toggle,
        // which puts nothing in the buffer's order.
        if (k->code == 0)
            bad(line, name + " switches a lock and cannot wait in the type-ahead buffer");
        keys.push_back(*k);
        i = end;
    }
    if (keys.empty())
        bad(line, "typeahead needs keys");
    if (keys.size() > kTypeAheadKeys)
        bad(line, "typeahead gives " + std::to_string(keys.size()) + " keys; the type-ahead buffer holds " +
                      std::to_string(kTypeAheadKeys));
    return keys;
}

} // namespace

std::vector<ScriptCommand> parse_script(std::string_view text)
{
    std::vector<ScriptCommand> out;
    std::istringstream in{std::string(text)};
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        ++line_no;
        // The stream splits at "\n" only, so a file with CR LF line ends would otherwise carry the
        // CR into names and texts.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == '#')
            continue;
        std::string line = raw.substr(start);
        auto space = line.find(' ');
        std::string word = line.substr(0, space);
        std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        // arg is rest without its trailing blanks, for names and numbers. type and expect take
        // rest itself, so "type dir " with a space at the end types four characters.
        std::string arg = rest;
        while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t'))
            arg.pop_back();
        ScriptCommand c;
        c.line = line_no;
        if (word == "key") {
            auto k = key_by_name(arg);
            if (!k)
                bad(line_no, "\"" + arg + "\" is no key name");
            c.kind = ScriptCommand::Kind::key;
            c.key = *k;
        } else if (word == "type") {
            auto bytes = support::utf8_to_cp437(rest);
            if (!bytes || bytes->empty())
                bad(line_no, "type needs text in the PC character set");
            c.kind = ScriptCommand::Kind::type;
            c.text = *bytes;
        } else if (word == "typeahead") {
            c.kind = ScriptCommand::Kind::typeahead;
            c.keys = typeahead_keys(line_no, rest);
        } else if (word == "wait") {
            c.kind = ScriptCommand::Kind::wait;
            c.a = to_int(line_no, arg, 0, 1000000);
        } else if (word == "expect") {
            if (rest.empty())
                bad(line_no, "expect needs a text");
            c.kind = ScriptCommand::Kind::expect;
            c.text = rest;
        } else if (word == "swap") {
            std::istringstream words(arg);
            std::string drive, disk, extra;
            words >> drive >> disk >> extra;
            char letter = drive.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0]))) : 0;
            if ((letter != 'A' && letter != 'B') || !extra.empty())
                bad(line_no, "swap takes the drive A or B, then a disk number or none");
            c.kind = ScriptCommand::Kind::swap;
            c.a = letter;
            // The number b has three meanings for step: -1 when no disk is given, 0 for "none",
            // and 1 to 99 for a disk by number.
            c.b = disk.empty() ? -1 : disk == "none" ? 0 : to_int(line_no, disk, 1, 99);
        } else if (word == "mouse") {
            std::istringstream nums(arg);
            std::string r, col, extra;
            // Words that are missing stay empty, and to_int then refuses them.
            nums >> r >> col >> extra;
            if (!extra.empty())
                bad(line_no, "mouse takes a row and a column");
            c.kind = ScriptCommand::Kind::mouse;
            c.a = to_int(line_no, r, 1, 25);
            c.b = to_int(line_no, col, 1, 80);
        } else if (word == "click") {
            c.kind = ScriptCommand::Kind::click;
            // These are button bits, so both is left and right together, 1 + 2 = 3. The 0 marks an
            // unknown word.
            c.a = arg == "left" ? 1 : arg == "right" ? 2 : arg == "middle" ? 4 : arg == "both" ? 3 : 0;
            if (c.a == 0)
                bad(line_no, "click takes left, right, middle or both");
        } else if (word == "dump") {
            static constexpr std::string_view kAttributes = " attributes";
            // The size must be greater, not equal, so that a file name is left once the suffix is
            // cut. "dump s.txt attributes" writes text and attributes to s.txt, while "dump
            // attributes" writes a file called attributes.
            c.attributes = arg.size() > kAttributes.size() && arg.ends_with(kAttributes);
            if (c.attributes)
                arg.resize(arg.size() - kAttributes.size());
            if (arg.empty())
                bad(line_no, "dump needs a file name");
            c.kind = ScriptCommand::Kind::dump;
            c.text = arg;
        } else {
            bad(line_no, "unknown command \"" + word + "\"");
        }
        out.push_back(std::move(c));
    }
    return out;
}

// The time limit counts from construction, not from the first pump.
ScriptFrontEnd::ScriptFrontEnd(std::vector<ScriptCommand> commands, std::chrono::seconds time_limit)
    : commands_(std::move(commands)), start_(std::chrono::steady_clock::now()), time_limit_(time_limit)
{
}

// Gives true when the current command is done and false when it must be tried again at a later
// pump. There is no bounds check, so the caller must make sure that next_ is inside commands_.
bool ScriptFrontEnd::step(Pc& pc)
{
    const ScriptCommand& c = commands_[next_];
    Keyboard& kb = pc.keyboard();
    // Everything but an expect waits until the program has taken the last
    // key, so that the script and the program stay in step.
    if (c.kind != ScriptCommand::Kind::expect && !kb.empty())
        return false;
    switch (c.kind) {
    case ScriptCommand::Kind::key:
        // A key with no code but with held bits is a lock key: it changes the keyboard state and
        // leaves nothing for the program to read.
        if (c.key.code == 0 && c.key.held != 0) {
            kb.toggle(c.key.held);
            return true;
        }
        if (!kb.empty())
            return false;
        kb.press(c.key.code, c.key.held);
        return true;
    case ScriptCommand::Kind::type: {
        if (!kb.empty())
            return false;
        KeyPress k = apply_caps_lock(key_of_char(static_cast<std::uint8_t>(c.text[typed_])), kb.flags());
        kb.press(k.code, k.held);
        // One character goes in per call. For "dir" the first two calls give false, which ends
        // pump's loop until the program has taken the key; the third gives true. typed_ must
        // return to 0 or the next type command would start in the middle of its text.
        if (++typed_ < c.text.size())
            return false;
        typed_ = 0;
        return true;
    }
    case ScriptCommand::Kind::typeahead: {
        // The buffer is empty here, so all of them fit unless the program
        // made its buffer smaller.
        std::size_t stored = 0;
        for (const KeyPress& k : c.keys) {
            KeyPress typed = apply_caps_lock(k, kb.flags());
            if (!kb.press(typed.code, typed.held))
                break;
            ++stored;
        }
        if (stored < c.keys.size())
            end_run(ProgramExit::Kind::front_end, 3,
                    "script line " + std::to_string(c.line) + ": the type-ahead buffer took " +
                        std::to_string(stored) + " of the " + std::to_string(c.keys.size()) + " keys");
        return true;
    }
    case ScriptCommand::Kind::wait: {
        auto now = pc.clock().elapsed_virtual();
        // The end is fixed on the first call only, which comes after the program has taken the
        // earlier keys. One unit is 65536 / 1193180 s, about 54.9 ms, so "wait 18" lasts about
        // 0.99 s of virtual time, and "wait 0" is done at once.
        if (!wait_until_)
            wait_until_ = now + std::chrono::nanoseconds(static_cast<std::int64_t>(c.a * 65536.0 / 1193180.0 * 1e9));
        if (now < *wait_until_)
            return false;
        wait_until_.reset();
        return true;
    }
    case ScriptCommand::Kind::expect: {
        // The screen is looked at before the deadline, so a text that is there counts even when
        // this call comes late. It must lie within one row, and since rows are trimmed, a blank at
        // its end matches only when something visible follows.
        for (const auto& row : screen_lines(pc)) {
            if (row.find(c.text) != std::string::npos) {
                expect_deadline_.reset();
                return true;
            }
        }
        auto now = std::chrono::steady_clock::now();
        // The limit starts at the first look that fails and runs on the host's steady clock,
        // unlike wait. A hit clears it, so the next expect gets its full time.
        if (!expect_deadline_)
            expect_deadline_ = now + kExpectLimit;
        if (now > *expect_deadline_)
            end_run(ProgramExit::Kind::expect_failed, 3,
                    "script line " + std::to_string(c.line) + ": \"" + c.text +
                        "\" did not appear on the screen within 5 seconds; the screen was:\n" + screen_text(pc));
        return false;
    }
    case ScriptCommand::Kind::swap:
        if (c.b < 0)
            pc.swap_disk(static_cast<char>(c.a));
        else if (!pc.insert_disk(static_cast<char>(c.a), c.b))
            end_run(ProgramExit::Kind::front_end, 3,
                    "script line " + std::to_string(c.line) + ": " +
                        (c.b == 0 ? std::string("there is no diskette drive ") + static_cast<char>(c.a) + ":"
                                  : std::string("drive ") + static_cast<char>(c.a) + ": has no disk " +
                                        std::to_string(c.b)));
        return true;
    case ScriptCommand::Kind::mouse:
        pc.mouse().move_to_cell(c.a, c.b);
        return true;
    case ScriptCommand::Kind::click:
        pc.mouse().click(c.a);
        return true;
    case ScriptCommand::Kind::dump: {
        std::ofstream out(c.text, std::ios::binary | std::ios::trunc);
        out << screen_text(pc);
        if (c.attributes)
            out << screen_attributes(pc);
        // A failed open leaves the stream in a failed state and the writes do nothing, so this one
        // test reports it too.
        if (!out)
            end_run(ProgramExit::Kind::front_end, 3,
                    "script line " + std::to_string(c.line) + ": cannot write " + c.text);
        return true;
    }
    }
    return true;
}

void ScriptFrontEnd::pump(Pc& pc, PollReason why)
{
    auto now = std::chrono::steady_clock::now();
    if (now - start_ > time_limit_)
        end_run(ProgramExit::Kind::time_limit, 124,
                "the run did not end within " + std::to_string(time_limit_.count()) + " seconds");
    bool progressed = false;
    // Several commands can finish in one call, for instance an expect followed by a click and a
    // dump.
    while (next_ < commands_.size() && step(pc)) {
        ++next_;
        progressed = true;
    }
    bool waiting_for_key = why == PollReason::key_blocking || why == PollReason::key_empty;
    if (!finished() || !waiting_for_key || !pc.keyboard().empty()) {
        // A time poll leaves the idle timer alone. A program that looks at the clock between its
        // key checks would otherwise restart the timer each time and never reach the limit.
        if (why != PollReason::time)
            idle_since_.reset();
        // The short sleep keeps a program that loops on key checks from using a whole host
        // processor while the script waits.
        if (!progressed && waiting_for_key)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return;
    }
    // A blocking read can get no more keys from a used-up script, so the run ends at once. A
    // program that merely finds the buffer empty may still be working and gets until kIdleLimit.
    if (why == PollReason::key_blocking)
        end_run(ProgramExit::Kind::script_ended, 3, "the script is used up while the program waits for a key");
    if (!idle_since_)
        idle_since_ = now;
    else if (now - *idle_since_ > kIdleLimit)
        end_run(ProgramExit::Kind::script_ended, 3, "the script is used up while the program waits for a key");
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

} // namespace pc
