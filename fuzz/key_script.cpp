// Fuzz target: any text as a key script of the scripted front end. It is
// read whole or refused with a message that names its line; what it reads
// holds only what the front end can carry out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "pc/bios/keyboard.h"
#include "pc/frontend/script.h"

using fuzz_support::check;
using Kind = pc::ScriptCommand::Kind;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The last line needs no newline to count, so "a\nb" gives 2 and empty input gives 1.
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::vector<pc::ScriptCommand> commands;
    try {
        // Only ScriptError counts as a refusal; an exception of another type leaves the target
        // uncaught and ends the fuzz run as a crash.
        commands = pc::parse_script(text);
    } catch (const pc::ScriptError& e) {
        const std::string_view what = e.what();
        check(what.starts_with("script line "), "a refusal that names no line");
        return 0;
    }
    int last_line = 0;
    for (const pc::ScriptCommand& c : commands) {
        // Starting from 0 and strictly rising, this holds line numbers to 1 or more, in script
        // order, with at most one command to a line.
        check(c.line > last_line && c.line <= lines, "a command on a line the script does not have");
        last_line = c.line;
        switch (c.kind) {
        case Kind::typeahead:
            check(!c.keys.empty() && c.keys.size() <= pc::kTypeAheadKeys, "more keys than the buffer holds");
            break;
        case Kind::type:
        case Kind::expect:
        case Kind::dump:
            check(!c.text.empty(), "a command without its text");
            break;
        case Kind::mouse:
            check(c.a >= 1 && c.a <= 25 && c.b >= 1 && c.b <= 80, "a mouse cell off the screen");
            break;
        case Kind::swap:
            check(c.a == 'A' || c.a == 'B', "a swap of no diskette drive");
            // A b of -1 or more passes whatever the text holds; below that, only kSwapByName
            // passes, and only with a name in text.
            check(c.b >= -1 || (c.b == pc::ScriptCommand::kSwapByName && !c.text.empty()),
                  "a swap to a disk that is neither a number, none, the next nor a name");
            break;
        case Kind::wait:
            check(c.a >= 0, "a negative wait");
            break;
        // These two get no check of their own beyond the line number tested above.
        case Kind::key:
        case Kind::click:
            break;
        }
    }
    return 0;
}
