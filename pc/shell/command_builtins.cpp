// The file, directory and text commands built into the command
// interpreter (copy, del, ren, md, rd, cd, echo, type) and the table that
// names every built-in command, those of batch files and of the command
// prompt among them.
#include "pc/shell/command_builtins.h"

#include "pc/shell/command.h"
#include "pc/shell/command_words.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

namespace pc {

namespace {

// Carries out commands on the virtual DOS's files and directories and gives 0 for success or 1 for
// failure. Where a command needs arguments, the handler checks their number first; it then works
// on DOS paths through the Dos object and reports through the interpreter's say or emit, so its
// text goes where the command's output goes. Copy and del share one expansion of patterns into a
// list of names. The table at the end ties names to handlers, several under two names, and
// find_builtin is the way in.
bool missing_parameter(BuiltinCall& call, std::size_t needed)
{
    if (call.args.size() >= needed)
        return false;
    call.shell.say("Required parameter missing");
    return true;
}

// The files a copy or del argument names: a pattern, or a directory
// standing for all its files.
std::vector<std::string> matching_files(Dos& dos, std::string spec)
{
    auto attrs = dos.attributes(spec);
    if (attrs.ok() && (attrs.value & attr::kDirectory))
        spec += "\\*.*";
    // The list is complete before the caller copies or deletes anything, so its changes cannot
    // disturb a search in progress.
    std::vector<std::string> found;
    FindState state;
    for (auto f = dos.find_first(spec, 0, state); f.ok(); f = dos.find_next(state))
        found.push_back(dos_dir_part(spec) + f.value.name);
    return found;
}

// Without a second argument the target is the current directory. A source that cannot be opened is
// skipped and not counted; a failure on the target side ends the command at once, and files
// already copied stay.
int builtin_copy(BuiltinCall& call)
{
    if (missing_parameter(call, 1))
        return 1;
    Dos& dos = call.shell.pc().dos();
    const auto& args = call.args;
    auto sources = matching_files(dos, args[0]);
    if (sources.empty()) {
        call.shell.say("File not found - " + args[0]);
        return 1;
    }
    std::string target = args.size() > 1 ? args[1] : std::string(".");
    auto target_attrs = dos.attributes(target);
    bool into_dir = target.back() == '\\' || target.back() == ':' || target == "." || target == ".." ||
                    (target_attrs.ok() && (target_attrs.value & attr::kDirectory));
    // The backslash lets a file name be appended directly. "C:" is left alone because "C:\" would
    // mean the root, not the drive's current directory.
    if (into_dir && target.back() != '\\' && target.back() != ':')
        target += "\\";
    int copied = 0;
    bool first = true;
    for (const auto& from : sources) {
        std::string to = into_dir ? target + from.substr(dos_dir_part(from).size()) : target;
        auto a = call.shell.host_path(from), b = call.shell.host_path(to);
        // Host paths are compared because one file can have several DOS spellings, such as X.TXT
        // and .\X.TXT. This must come before the create below, which would empty the source before
        // it is read.
        if (a && b && std::filesystem::weakly_canonical(*a) == std::filesystem::weakly_canonical(*b)) {
            call.shell.say("File cannot be copied onto itself");
            return 1;
        }
        auto in = dos.open(from, open_mode::kRead);
        if (!in.ok())
            continue;
        // Several sources into one file are joined, as DOS does.
        auto out = (into_dir || first) ? dos.create(to) : dos.open(to, open_mode::kWrite);
        if (!out.ok()) {
            dos.close(in.value);
            call.shell.say("Cannot create " + to);
            return 1;
        }
        // A joined file is opened at its start, so without this seek the second source would
        // overwrite the first. In a newly created file it changes nothing.
        dos.seek(out.value, 0, Seek::end);
        std::vector<std::uint8_t> buf(32768);
        bool written = true;
        for (;;) {
            auto n = dos.read(in.value, buf);
            if (!n.ok() || n.value == 0)
                break;
            // DOS reports a full disk as a short count without an error, so the count is checked
            // too.
            auto w = dos.write(out.value, std::span<const std::uint8_t>(buf.data(), n.value));
            if (!w.ok() || w.value != n.value) {
                written = false;
                break;
            }
        }
        dos.close(in.value);
        dos.close(out.value);
        // A copy cut short by a full disk is no copy: a file it made goes,
        // as DOS's COPY drops it, and the command fails.
        if (!written) {
            // The same condition as for the create above: when joining, the file already holds
            // earlier sources and is kept.
            if (into_dir || first)
                dos.remove(to);
            call.shell.say("Insufficient disk space");
            call.shell.say("        " + std::to_string(copied) + " file(s) copied");
            return 1;
        }
        // Cleared only after a finished copy, so if the first source is skipped, the next one
        // still creates the target.
        first = false;
        ++copied;
    }
    call.shell.say("        " + std::to_string(copied) + " file(s) copied");
    return copied > 0 ? 0 : 1;
}

// A file that cannot be removed does not stop the rest; however many fail, there is one message
// and exit code 1.
int builtin_del(BuiltinCall& call)
{
    if (missing_parameter(call, 1))
        return 1;
    Dos& dos = call.shell.pc().dos();
    auto files = matching_files(dos, call.args[0]);
    if (files.empty()) {
        call.shell.say("File not found");
        return 1;
    }
    int failed = 0;
    for (const auto& f : files)
        failed += dos.remove(f) != Error::none;
    if (failed)
        call.shell.say("Access denied");
    return failed ? 1 : 0;
}

int builtin_ren(BuiltinCall& call)
{
    if (missing_parameter(call, 2))
        return 1;
    const auto& args = call.args;
    // The new name is placed in the old one's directory: "ren C:\A\X.TXT Y.TXT" gives C:\A\Y.TXT.
    Error e = call.shell.pc().dos().rename(args[0], dos_dir_part(args[0]) + args[1]);
    if (e != Error::none)
        call.shell.say(e == Error::file_not_found ? "File not found" : "Duplicate file name or file not found");
    return e == Error::none ? 0 : 1;
}

int builtin_md(BuiltinCall& call)
{
    if (missing_parameter(call, 1))
        return 1;
    if (call.shell.pc().dos().make_dir(call.args[0]) == Error::none)
        return 0;
    call.shell.say("Unable to create directory");
    return 1;
}

int builtin_rd(BuiltinCall& call)
{
    if (missing_parameter(call, 1))
        return 1;
    if (call.shell.pc().dos().remove_dir(call.args[0]) == Error::none)
        return 0;
    call.shell.say("Invalid path, not directory, or directory not empty");
    return 1;
}

int builtin_cd(BuiltinCall& call)
{
    Dos& dos = call.shell.pc().dos();
    if (call.args.empty()) {
        call.shell.say(dos.current_path());
        return 0;
    }
    if (dos.change_dir(call.args[0]) == Error::none)
        return 0;
    call.shell.say("Invalid directory");
    return 1;
}

// "echo off" and "echo on" set whether batch lines are shown before they
// run; "echo" alone tells which; "echo." writes an empty line.
int builtin_echo(BuiltinCall& call)
{
    const auto& args = call.args;
    // The dot form passes by this and the on/off test, so "echo." reaches the end with an empty
    // text.
    if (args.empty() && !call.dot_form) {
        call.shell.say(call.shell.echo_on() ? "ECHO is on" : "ECHO is off");
        return 0;
    }
    // Only a lone word switches: "echo on time" is text to show.
    if (args.size() == 1 && !call.dot_form) {
        std::string word = lower_text(args[0]);
        if (word == "on" || word == "off") {
            call.shell.set_echo(word == "on");
            return 0;
        }
    }
    std::string text;
    for (const auto& a : args)
        text += (text.empty() ? "" : " ") + a;
    call.shell.say(text);
    return 0;
}

int builtin_type(BuiltinCall& call)
{
    if (missing_parameter(call, 1))
        return 1;
    Dos& dos = call.shell.pc().dos();
    auto h = dos.open(call.args[0], open_mode::kRead);
    if (!h.ok()) {
        call.shell.say("File not found - " + call.args[0]);
        return 1;
    }
    // Shown a block at a time, so that a large file costs no more memory
    // than a small one, up to a Ctrl-Z: the end of a DOS text.
    constexpr std::uint8_t kCtrlZ = 0x1A;
    std::vector<std::uint8_t> buf(4096);
    for (bool ended = false; !ended;) {
        auto n = dos.read(h.value, buf);
        if (!n.ok() || n.value == 0)
            break;
        const auto* begin = buf.data();
        // Without a Ctrl-Z, `end` is the end of the block and reading goes on. With one at offset
        // 100, the 100 bytes before it are shown and the loop stops.
        const auto* end = std::find(begin, begin + n.value, kCtrlZ);
        ended = end != begin + n.value;
        call.shell.emit(std::string(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)));
    }
    dos.close(h.value);
    return 0;
}

// Names are in lower case because the lookup compares them exactly. An entry without a third value
// gets false for whole_line, so its line is parsed for redirection first.
constexpr std::array kBuiltins{
    Builtin{"call", builtin_call, true}, Builtin{"cd", builtin_cd},
    Builtin{"chdir", builtin_cd},        Builtin{"cls", builtin_cls},
    Builtin{"copy", builtin_copy},       Builtin{"del", builtin_del},
    Builtin{"dir", builtin_dir},         Builtin{"echo", builtin_echo},
    Builtin{"erase", builtin_del},       Builtin{"exit", builtin_exit},
    Builtin{"goto", builtin_goto},       Builtin{"if", builtin_if, true},
    Builtin{"md", builtin_md},           Builtin{"mkdir", builtin_md},
    Builtin{"pause", builtin_pause},     Builtin{"rd", builtin_rd},
    Builtin{"rem", builtin_rem, true},   Builtin{"ren", builtin_ren},
    Builtin{"rename", builtin_ren},      Builtin{"rmdir", builtin_rd},
    Builtin{"set", builtin_set},         Builtin{"shift", builtin_shift},
    Builtin{"type", builtin_type},       Builtin{"ver", builtin_ver},
};

} // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// frees nothing.
const Builtin* find_builtin(std::string_view name)
{
    auto it = std::find_if(kBuiltins.begin(), kBuiltins.end(), [&](const Builtin& b) { return b.name == name; });
    return it == kBuiltins.end() ? nullptr : &*it;
}

} // namespace pc
