// Script parsing, a table from each command word to what reads the rest
// of its line, and the scripted front end's turns, one function each.
#include "pc/frontend/script.h"

#include "support/cp437.h"
#include "pc/frontend/end_signals.h"
#include "pc/machine/errors.h"
#include "pc/bios/keyboard.h"
#include "pc/machine/machine.h"
#include "pc/bios/mouse.h"
#include "pc/frontend/screen_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <thread>

namespace pc {

namespace {

// Used while the script is read; a fault found once the program runs goes through end_run instead.
// Since it does not return, callers can go on as if their check had passed.
[[noreturn]] void bad(int line, const std::string& what)
{
    throw ScriptError("script line " + std::to_string(line) + ": " + what);
}

// Both bounds are inclusive. An empty text needs its own test because strtol then stops at the
// terminating zero, which looks like a complete number. A value too large for long comes back as
// the largest long and fails the range test.
int to_int(int line, const std::string& text, int lo, int hi)
{
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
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
    // Each round starts at the next non-blank character, and i always moves past what was read.
    // `"C:" Enter F1` gives four keys: C, the colon, Enter and F1.
    for (std::size_t i = args.find_first_not_of(" \t"); i != std::string_view::npos;
         i = args.find_first_not_of(" \t", i)) {
        if (args[i] == '"') {
            // The next double quote ends the text, as there is no escape for one inside it. A name
            // may follow the closing quote directly, but a name itself runs to the next blank.
            std::size_t close = args.find('"', i + 1);
            if (close == std::string_view::npos)
                bad(line, "a text of typeahead has no closing quote");
            auto bytes = support::utf8_to_cp437(args.substr(i + 1, close - i - 1));
            if (!bytes || bytes->empty())
                bad(line, "typeahead needs text in the PC character set between its quotes");
            for (char ch : *bytes)
                keys.push_back(key_of_char(static_cast<std::uint8_t>(ch)));
            i = close + 1;
            continue;
        }
        // For the last word find_first_of returns npos; min turns that into the end of the text.
        std::size_t end = std::min(args.find_first_of(" \t", i), args.size());
        std::string name(args.substr(i, end - i));
        auto k = key_by_name(name);
        if (!k)
            bad(line, "\"" + name + "\" is no key name (a text goes in double quotes)");
        if (k->code == 0)
            bad(line, name + " switches a lock and cannot wait in the type-ahead buffer");
        keys.push_back(*k);
        i = end;
    }
    if (keys.empty())
        bad(line, "typeahead needs keys");
    // This check is made after all words are read, so the message can give the full count. It
    // stops the script before the program starts, whereas fill_typeahead reports a buffer that
    // turns out smaller during the run.
    if (keys.size() > kTypeAheadKeys)
        bad(line, "typeahead gives " + std::to_string(keys.size()) + " keys; the type-ahead buffer holds " +
                      std::to_string(kTypeAheadKeys));
    return keys;
}

// A script line taken apart: the command's line number, the text after
// the command word as it stands (type, typeahead and expect take it so)
// and the same without trailing blanks.
struct ScriptLine {
    int number = 0;
    std::string rest;
    std::string arg;
};

void parse_key(ScriptCommand& c, const ScriptLine& l)
{
    auto k = key_by_name(l.arg);
    if (!k)
        bad(l.number, "\"" + l.arg + "\" is no key name");
    c.key = *k;
}

// Takes `rest` and not `arg`, so blanks at the end of the line are typed as keys. The refusal of
// an empty text matters later: type_next reads a character before it compares with the length.
void parse_type(ScriptCommand& c, const ScriptLine& l)
{
    auto bytes = support::utf8_to_cp437(l.rest);
    if (!bytes || bytes->empty())
        bad(l.number, "type needs text in the PC character set");
    c.text = *bytes;
}

void parse_typeahead(ScriptCommand& c, const ScriptLine& l) { c.keys = typeahead_keys(l.number, l.rest); }

void parse_wait(ScriptCommand& c, const ScriptLine& l) { c.a = to_int(l.number, l.arg, 0, 1000000); }

void parse_expect(ScriptCommand& c, const ScriptLine& l)
{
    if (l.rest.empty())
        bad(l.number, "expect needs a text");
    c.text = l.rest;
}

// `swap a 2` gives a = 'A' and b = 2. The words are split at blanks, so a folder name with a blank
// in it is refused as an extra word.
void parse_swap(ScriptCommand& c, const ScriptLine& l)
{
    std::istringstream words(l.arg);
    std::string drive, disk, extra;
    words >> drive >> disk >> extra;
    char letter = drive.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0]))) : 0;
    if ((letter != 'A' && letter != 'B') || !extra.empty())
        bad(l.number, "swap takes the drive A or B, then a disk number, a disk's folder name or none");
    c.a = letter;
    // The order of these tests decides what a word means: `none` and words made of digits are
    // taken before folder names, so a folder called `2` cannot be chosen by name. The number 0 is
    // refused by the range 1 to 99, which keeps b = 0 for `none`.
    if (disk.empty())
        c.b = -1;
    else if (disk == "none")
        c.b = 0;
    else if (std::all_of(disk.begin(), disk.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        c.b = to_int(l.number, disk, 1, 99);
    else {
        c.b = ScriptCommand::kSwapByName;
        c.text = disk;
    }
}

void parse_mouse(ScriptCommand& c, const ScriptLine& l)
{
    std::istringstream nums(l.arg);
    std::string r, col, extra;
    nums >> r >> col >> extra;
    if (!extra.empty())
        bad(l.number, "mouse takes a row and a column");
    // A missing row or column arrives here as an empty string, which to_int refuses.
    c.a = to_int(l.number, r, 1, 25);
    c.b = to_int(l.number, col, 1, 80);
}

void parse_click(ScriptCommand& c, const ScriptLine& l)
{
    const std::string& arg = l.arg;
    // The values are a bit mask: both is left and right together, 1 + 2 = 3. Zero is no button and
    // so marks an unknown word.
    c.a = arg == "left" ? 1 : arg == "right" ? 2 : arg == "middle" ? 4 : arg == "both" ? 3 : 0;
    if (c.a == 0)
        bad(l.number, "click takes left, right, middle or both");
}

void parse_dump(ScriptCommand& c, const ScriptLine& l)
{
    static constexpr std::string_view kAttributes = " attributes";
    std::string arg = l.arg;
    // The length must exceed the suffix so that a file name is left in front of it. `out.txt
    // attributes` has 18 characters, and cutting 11 leaves `out.txt`; `dump attributes` has no
    // blank before the word and writes to a file of that name.
    c.attributes = arg.size() > kAttributes.size() && arg.ends_with(kAttributes);
    if (c.attributes)
        arg.resize(arg.size() - kAttributes.size());
    if (arg.empty())
        bad(l.number, "dump needs a file name");
    c.text = arg;
}

// The commands of a script: the word that starts the line, and what
// reads the rest of it.
struct ScriptCommandSpec {
    std::string_view word;
    ScriptCommand::Kind kind;
    void (*parse)(ScriptCommand&, const ScriptLine&);
};

// A new command needs a row here, a Kind, and a case in ScriptFrontEnd::step. Words are compared
// exactly, so `Key` is unknown.
constexpr ScriptCommandSpec kCommands[] = {
    {"key", ScriptCommand::Kind::key, parse_key},
    {"type", ScriptCommand::Kind::type, parse_type},
    {"typeahead", ScriptCommand::Kind::typeahead, parse_typeahead},
    {"wait", ScriptCommand::Kind::wait, parse_wait},
    {"expect", ScriptCommand::Kind::expect, parse_expect},
    {"swap", ScriptCommand::Kind::swap, parse_swap},
    {"mouse", ScriptCommand::Kind::mouse, parse_mouse},
    {"click", ScriptCommand::Kind::click, parse_click},
    {"dump", ScriptCommand::Kind::dump, parse_dump},
};

const ScriptCommandSpec* find_command(std::string_view word)
{
    for (const auto& spec : kCommands) {
        if (spec.word == word)
            return &spec;
    }
    return nullptr;
}

// The turns of the commands that need no state of the front end; each
// runs once the program has taken the last key.

void press_key(Keyboard& kb, const ScriptCommand& c)
{
    // Code 0 with a bit in `held` is how key_by_name reports a lock key; it changes the lock state
    // and puts nothing in the buffer, so the next command need not wait for the program.
    if (c.key.code == 0 && c.key.held != 0)
        kb.toggle(c.key.held);
    else
        kb.press(c.key.code, c.key.held);
}

void fill_typeahead(Keyboard& kb, const ScriptCommand& c)
{
    // The buffer is empty here, so all of them fit unless the program
    // made its buffer smaller.
    std::size_t stored = 0;
    // Caps Lock is applied when the keys are handed over, since its state is not known when the
    // script is read. The loop stops at the first refused key, so `stored` counts an unbroken run
    // from the start.
    for (const KeyPress& k : c.keys) {
        KeyPress typed = apply_caps_lock(k, kb.flags());
        if (!kb.press(typed.code, typed.held))
            break;
        ++stored;
    }
    if (stored < c.keys.size())
        end_run(ProgramExit::Kind::front_end, 3,
                "script line " + std::to_string(c.line) + ": the type-ahead buffer took " + std::to_string(stored) +
                    " of the " + std::to_string(c.keys.size()) + " keys");
}

// The number (from 1) of the disk of `letter` whose folder is called
// `name`, the same case first, else in any case; 0 when there is none.
int disk_named(Pc& pc, char letter, const std::string& name)
{
    const Drive* d = pc.drives().find(letter);
    if (!d)
        return 0;
    auto blind = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return std::tolower(ch); });
        return t;
    };
    // The exact pass covers the whole list before the case-blind one begins. With folders `DISK2`
    // and `disk2`, the name `disk2` gives 2; a single case-blind pass would have stopped at 1.
    for (bool exact : {true, false}) {
        for (std::size_t i = 0; i < d->disks.size(); ++i) {
            std::string folder = d->disks[i].filename().string();
            if (exact ? folder == name : blind(folder) == blind(name))
                return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

void change_disk(Pc& pc, const ScriptCommand& c)
{
    const auto letter = static_cast<char>(c.a);
    const std::string where = "script line " + std::to_string(c.line) + ": ";
    if (c.b == -1) {
        pc.swap_disk(letter);
        return;
    }
    int number = c.b;
    // A name that is not found must end the run here: its result 0 would otherwise reach
    // insert_disk as the number that means no disk, and the drive would be emptied.
    if (c.b == ScriptCommand::kSwapByName && (number = disk_named(pc, letter, c.text)) == 0)
        end_run(ProgramExit::Kind::front_end, 3,
                where + "drive " + letter + ": has no disk in a folder called " + c.text);
    if (!pc.insert_disk(letter, number))
        end_run(ProgramExit::Kind::front_end, 3,
                where + (number == 0 ? std::string("there is no diskette drive ") + letter + ":"
                                     : std::string("drive ") + letter + ": has no disk " + std::to_string(number)));
}

void dump_screen(Pc& pc, const ScriptCommand& c)
{
    // Binary mode keeps the line ends as they are, and a second dump to the same name replaces the
    // first. A failed open leaves the stream in a failed state, which the test after the writes
    // reports.
    std::ofstream out(c.text, std::ios::binary | std::ios::trunc);
    out << screen_text(pc);
    if (c.attributes)
        out << screen_attributes(pc);
    if (!out)
        end_run(ProgramExit::Kind::front_end, 3, "script line " + std::to_string(c.line) + ": cannot write " + c.text);
}

} // namespace

// The whole script is checked before any command runs, since the first fault throws. Blank lines
// and comments count in the line numbers, so messages match the file as an editor shows it.
std::vector<ScriptCommand> parse_script(std::string_view text)
{
    std::vector<ScriptCommand> out;
    std::istringstream in{std::string(text)};
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        ++line_no;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == '#')
            continue;
        std::string line = raw.substr(start);
        auto space = line.find(' ');
        std::string word = line.substr(0, space);
        ScriptLine l;
        l.number = line_no;
        // Just one blank is taken off after the word; further ones belong to the text, so `type`
        // followed by two blanks and `a` types a blank and then a.
        l.rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        l.arg = l.rest;
        while (!l.arg.empty() && (l.arg.back() == ' ' || l.arg.back() == '\t'))
            l.arg.pop_back();
        const ScriptCommandSpec* spec = find_command(word);
        if (!spec)
            bad(line_no, "unknown command \"" + word + "\"");
        ScriptCommand c;
        c.line = line_no;
        c.kind = spec->kind;
        c.source = line;
        spec->parse(c, l);
        out.push_back(std::move(c));
    }
    return out;
}

// The time limit runs from this construction, not from the first poll.
ScriptFrontEnd::ScriptFrontEnd(std::vector<ScriptCommand> commands, std::chrono::seconds time_limit)
    : commands_(std::move(commands)), start_(std::chrono::steady_clock::now()), time_limit_(time_limit)
{
}

// The result tells pump what to do: true moves on to the next command, false keeps this one for
// another try at a later poll. The caller must make sure that next_ is within the list.
bool ScriptFrontEnd::step(Pc& pc)
{
    const ScriptCommand& c = commands_[next_];
    Keyboard& kb = pc.keyboard();
    // Every command waits until the program has taken the last key, so
    // that the script and the program stay in step.
    if (!kb.empty())
        return false;
    switch (c.kind) {
    case ScriptCommand::Kind::key: press_key(kb, c); return true;
    case ScriptCommand::Kind::type: return type_next(kb, c);
    case ScriptCommand::Kind::typeahead: fill_typeahead(kb, c); return true;
    case ScriptCommand::Kind::wait: return wait_over(pc, c);
    case ScriptCommand::Kind::expect: return expect_met(pc, c);
    case ScriptCommand::Kind::swap: change_disk(pc, c); return true;
    case ScriptCommand::Kind::mouse: pc.mouse().move_to_cell(c.a, c.b); return true;
    case ScriptCommand::Kind::click: pc.mouse().click(c.a); return true;
    case ScriptCommand::Kind::dump: dump_screen(pc, c); return true;
    }
    return true;
}

// Hands over one character a call. For `ab` the first call leaves typed_ at 1 and returns false;
// the second reaches 2, sets typed_ back to 0 for the next type command and returns true. Caps
// Lock is looked at anew for each character.
bool ScriptFrontEnd::type_next(Keyboard& kb, const ScriptCommand& c)
{
    KeyPress k = apply_caps_lock(key_of_char(static_cast<std::uint8_t>(c.text[typed_])), kb.flags());
    kb.press(k.code, k.held);
    if (++typed_ < c.text.size())
        return false;
    typed_ = 0;
    return true;
}

bool ScriptFrontEnd::wait_over(Pc& pc, const ScriptCommand& c)
{
    auto now = pc.clock().elapsed_virtual();
    // The end is fixed at the first call and kept across polls, in the machine's virtual time and
    // not the host's. A tick is 65536 / 1193180 seconds, so 18 ticks are about 0.989 seconds; a
    // wait of 0 is over at once.
    if (!wait_until_)
        wait_until_ = now + std::chrono::nanoseconds(static_cast<std::int64_t>(c.a * 65536.0 / 1193180.0 * 1e9));
    if (now < *wait_until_)
        return false;
    wait_until_.reset();
    return true;
}

bool ScriptFrontEnd::expect_met(Pc& pc, const ScriptCommand& c)
{
    // Rows are searched one by one, so a text that runs over from one row to the next is not
    // found. The screen is looked at before the deadline, so a text that has come late still
    // counts.
    for (const auto& row : screen_lines(pc)) {
        if (row.find(c.text) != std::string::npos) {
            expect_deadline_.reset();
            return true;
        }
    }
    auto now = std::chrono::steady_clock::now();
    // The deadline starts at the first look that misses and uses the host's clock. It is cleared
    // on success, so that each expect gets its own five seconds.
    if (!expect_deadline_)
        expect_deadline_ = now + kExpectLimit;
    if (now > *expect_deadline_)
        end_run(ProgramExit::Kind::expect_failed, 3,
                "script line " + std::to_string(c.line) + ": \"" + c.text +
                    "\" did not appear on the screen within 5 seconds; the screen was:\n" + screen_text(pc));
    return false;
}

bool ScriptFrontEnd::goes_on() const
{
    return std::any_of(commands_.begin() + static_cast<std::ptrdiff_t>(std::min(next_, commands_.size())),
                       commands_.end(), [](const ScriptCommand& c) { return c.kind != ScriptCommand::Kind::wait; });
}

// With five commands and a failed expect at index 2, next_ is still 2 and the flag adds 1, so the
// commands at 3 and 4 are returned. A time limit or end signal leaves the flag unset, and the
// command then waiting is among the unused.
std::vector<ScriptCommand> ScriptFrontEnd::unused() const
{
    std::size_t from = next_ + (ended_at_current_ ? 1 : 0);
    if (from >= commands_.size())
        return {};
    return {commands_.begin() + static_cast<std::ptrdiff_t>(from), commands_.end()};
}

// Called at the program's polling points, and the end signal and time limit are looked at only
// there. Both throw before the try block, so they do not mark the current command as carried out.
void ScriptFrontEnd::pump(Pc& pc, PollReason why)
{
    throw_if_end_signal();
    auto now = std::chrono::steady_clock::now();
    if (now - start_ > time_limit_)
        end_run(ProgramExit::Kind::time_limit, 124,
                "the run did not end within " + std::to_string(time_limit_.count()) + " seconds");
    bool progressed = false;
    try {
        // One poll may carry out several commands, such as a mouse move and a click; the loop
        // stops at the first that has to wait, often because a key is still in the buffer.
        while (next_ < commands_.size() && step(pc)) {
            ++next_;
            progressed = true;
        }
    } catch (const ProgramExit&) {
        // The command that ended the run (a failed expect, a key the
        // program ends at) was carried out.
        ended_at_current_ = true;
        throw;
    }
    bool waiting_for_key = why == PollReason::key_blocking || why == PollReason::key_empty;
    // Past this test the script is used up, the buffer is empty and the program asks for a key. A
    // poll of reason `time` leaves the idle count alone, so a program that alternates clock and
    // key polls still reaches the limit; other activity starts the count again.
    if (!finished() || !waiting_for_key || !pc.keyboard().empty()) {
        if (why != PollReason::time)
            idle_since_.reset();
        // The short sleep keeps a program that polls in a tight loop from using a whole host
        // processor while nothing moves.
        if (!progressed && waiting_for_key)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return;
    }
    // A blocking read can get no further key, so the run ends at once. A program that merely polls
    // may be working between polls and gets kIdleLimit, one second, before the same end.
    if (why == PollReason::key_blocking)
        end_run(ProgramExit::Kind::script_ended, 3, "the script is used up while the program waits for a key");
    if (!idle_since_)
        idle_since_ = now;
    else if (now - *idle_since_ > kIdleLimit)
        end_run(ProgramExit::Kind::script_ended, 3, "the script is used up while the program waits for a key");
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

} // namespace pc
