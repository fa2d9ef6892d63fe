// The small commands a person types at the command prompt: cls, ver,
// pause, exit, and set, which lists, sets and removes the variables of the
// DOS environment block that the programs started from here are given.
#include "pc/shell/command_builtins.h"

#include "pc/shell/command.h"
#include "pc/shell/command_env.h"
#include "pc/shell/command_words.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/video.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/machine/machine.h"

#include <cstdio>

namespace pc {

int builtin_cls(BuiltinCall& call)
{
    Video& video = call.shell.pc().video();
    const std::uint8_t attribute = video.attribute_at(video.cursor_row(), video.cursor_column());
    video.scroll(0, 0, 0, kScreenRows - 1, kScreenColumns - 1, attribute);
    video.set_cursor(0, 0);
    return 0;
}

int builtin_ver(BuiltinCall& call)
{
    const Config& config = call.shell.pc().config();
    char version[16];
    std::snprintf(version, sizeof version, "%d.%02d", config.dos_major, config.dos_minor);
    call.shell.say("");
    call.shell.say(std::string("DOS version ") + version + " (virtual PC)");
    return 0;
}

int builtin_pause(BuiltinCall& call)
{
    call.shell.emit("Press any key to continue . . .");
    call.shell.pc().keyboard().read();
    call.shell.say("");
    return 0;
}

int builtin_exit(BuiltinCall& call)
{
    call.shell.ask_exit();
    return 0;
}

// "set" lists the variables, "set NAME=value" sets one (its name in upper
// case, the value's words as typed, one blank between them), "set NAME="
// removes it.
int builtin_set(BuiltinCall& call)
{
    Pc& pc = call.shell.pc();
    DosEnvironment env = dos_environment(pc);
    if (call.args.empty()) {
        for (const auto& [name, value] : env)
            call.shell.say(name + "=" + value);
        return 0;
    }
    std::string line;
    for (const auto& word : call.args)
        line += (line.empty() ? "" : " ") + word;
    const auto eq = line.find('=');
    std::string name = dos_upper(line.substr(0, eq == std::string::npos ? line.size() : eq));
    while (!name.empty() && is_blank(name.back()))
        name.pop_back();
    if (eq == std::string::npos || name.empty()) {
        call.shell.say("Syntax error");
        return 1;
    }
    std::string value = line.substr(eq + 1);
    while (!value.empty() && is_blank(value.front()))
        value.erase(0, 1);
    std::erase_if(env, [&](const auto& variable) { return dos_upper(variable.first) == name; });
    if (!value.empty())
        env.emplace_back(name, value);
    if (!pc.dos().write_environment(env)) {
        call.shell.say("Out of environment space");
        return 1;
    }
    return 0;
}

} // namespace pc
