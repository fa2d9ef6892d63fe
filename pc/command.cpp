// Parsing, path translation, the built-in commands and the start of host
// programs for the command interpreter.
#include "command.h"

#include "dos.h"
#include "dos_names.h"
#include "machine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs one DOS command line at a time: run() has parse() split it into words and redirections,
// tries run_builtin, and otherwise has run_program start the file found by find_program as a host
// process. The built-ins work through the emulated DOS calls, while a host program gets its
// arguments and redirections as host paths from translate_argument and host_path. Messages go
// through say(), to the console or, while redirect_ points at run()'s local buffer, into the text
// meant for the redirected file. A run that returns normally stores its exit code in DOS and adds
// a transcript line showing what was executed.
extern char** environ;

namespace pc {

namespace {

std::string lower(std::string s)
{
    // The cast matters for bytes above 127: tolower is undefined for negative values, which a
    // signed char would give.
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// How a host argument is shown in the transcript: quoted when it holds
// anything but plain characters, so that the record reads unambiguously.
std::string shown(const std::string& arg)
{
    // An empty argument counts as not plain, so it appears as '' instead of vanishing from the
    // line.
    bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+=:,@%", c) != nullptr;
    });
    if (plain)
        return arg;
    std::string out = "'";
    for (char c : arg) {
        // A quote cannot stand inside single quotes, so the string is closed, an escaped quote
        // added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

// The directory part of a DOS path, with its separator: "A:\X\" of
// "A:\X\*.ARC", "" of "*.TXT".
std::string dos_dir_part(const std::string& path)
{
    // The colon counts as a separator too, so "A:X.TXT" gives "A:". Adding a bare file name to the
    // result always yields a usable path.
    auto cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool is_drive_word(const std::string& w)
{
    // Tests only the beginning, so "A:\X" and "A:X" match as well as "A:".
    return w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0]));
}

} // namespace

ParsedCommand CommandInterpreter::parse(std::string_view line)
{
    ParsedCommand cmd;
    std::string word;
    enum class Target { argument, output, input } target = Target::argument;
    // Stores the pending word where `target` says, then returns to plain arguments, so a
    // redirection takes just one word. An empty word leaves `target` alone, which is why blanks
    // may stand between ">" and its file name.
    auto flush = [&] {
        if (word.empty())
            return;
        if (target == Target::output)
            cmd.output = word;
        else if (target == Target::input)
            cmd.input = word;
        else
            cmd.words.push_back(word);
        word.clear();
        target = Target::argument;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            flush();
        } else if (c == '>' || c == '<') {
            // Ends the word before the sign, so "type a>b" needs no blanks. The target set next
            // applies to the following word.
            flush();
            if (c == '>') {
                target = Target::output;
                // Looks one character ahead and skips the second ">" so that it does not start
                // another redirection. With several outputs on a line the last one counts.
                cmd.append = i + 1 < line.size() && line[i + 1] == '>';
                if (cmd.append)
                    ++i;
            } else {
                target = Target::input;
            }
        } else {
            word.push_back(c);
        }
    }
    flush();
    return cmd;
}

std::optional<std::filesystem::path> CommandInterpreter::host_path(const std::string& dos_path)
{
    // A trailing separator is remembered, since the path is rebuilt without it; appending an empty
    // component at the end puts it back.
    bool dir_form = !dos_path.empty() && (dos_path.back() == '\\' || dos_path.back() == '/');
    auto loc = pc_.drives().locate(dos_path, true);
    if (loc.ok()) {
        auto p = loc.value.host_path();
        if (dir_form)
            p /= "";
        return p;
    }
    // Only a missing directory is worth resolving by hand; after any other error the name has no
    // host path.
    if (loc.error != Error::path_not_found)
        return std::nullopt;
    // Some directories do not exist yet: resolve what exists, then name the
    // rest as DOS would create it.
    std::string rest = dos_path;
    char letter = pc_.drives().current();
    if (is_drive_word(rest)) {
        letter = rest[0];
        rest = rest.substr(2);
    }
    Drive* d = pc_.drives().find(letter);
    if (!d || !d->ready())
        return std::nullopt;
    bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    std::filesystem::path host = d->host_root();
    std::vector<std::string> parts;
    // A relative path begins with the drive's own current directory, whose components go in front
    // of the typed ones.
    if (!absolute)
        parts = d->cwd;
    std::size_t start = absolute ? 1 : 0;
    while (start < rest.size()) {
        auto end = rest.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = rest.size();
        // Doubled and trailing separators give empty pieces, which are left out.
        if (end > start)
            parts.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    // True while each component so far was found on the host. With only NEW present,
    // "NEW\SUB\F.TXT" takes the real host name of NEW; the lookup of SUB fails, and SUB and F.TXT
    // are then named by host_name_of_dos without further lookups.
    bool existing = true;
    for (const auto& part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            host = host.parent_path();
            continue;
        }
        auto cut = cut_to_83(part, true);
        if (!cut.ok())
            return std::nullopt;
        if (existing) {
            if (auto e = lookup_dos_name(host, cut.value)) {
                host = e->host;
                continue;
            }
            existing = false;
        }
        host /= host_name_of_dos(cut.value);
    }
    if (dir_form)
        host /= "";
    return host;
}

std::string CommandInterpreter::translate_argument(const std::string& word)
{
    bool dos_path = false;
    if (is_drive_word(word) && pc_.drives().find(word[0]))
        dos_path = true;
    else if (word.find('\\') != std::string::npos)
        dos_path = true;
    else if (word.find('/') == std::string::npos && word[0] != '-') {
        // A bare word is a file name only if it fits 8.3 unchanged and exists in the current
        // directory. The comparison keeps a long word from being taken for the file its shortened
        // form would name.
        auto name = cut_to_83(word);
        auto cwd = pc_.drives().locate(".\\", false);
        if (name.ok() && name.value == dos_upper(word) && cwd.ok() &&
            lookup_dos_name(cwd.value.host_dir, name.value))
            dos_path = true;
    }
    if (!dos_path)
        return word;
    // A word that cannot be mapped is passed on as typed, so the program itself can report it.
    auto host = host_path(word);
    return host ? host->string() : word;
}

std::optional<std::filesystem::path> CommandInterpreter::find_program(const std::string& word)
{
    std::vector<std::string> candidates{word};
    // Only the last component is checked for a dot, so "A:\X.Y\TOOL" still gets the three
    // extensions. The name as typed is tried first, then .COM, .EXE and .BAT in that order.
    std::string last = word.substr(dos_dir_part(word).size());
    if (last.find('.') == std::string::npos) {
        for (const char* ext : {".COM", ".EXE", ".BAT"})
            candidates.push_back(word + ext);
    }
    for (const auto& c : candidates) {
        auto loc = pc_.drives().locate(c, false);
        if (loc.ok() && loc.value.entry && !loc.value.entry->directory)
            return loc.value.entry->host;
    }
    // A word with a drive or directory names one place only; the host's PATH is searched just for
    // bare names.
    if (is_drive_word(word) || word.find_first_of("\\/") != std::string::npos)
        return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // `<=` lets the piece after the last colon be handled; `start` then becomes size + 1 and ends
    // the loop. Empty entries are skipped below.
    while (start <= dirs.size()) {
        auto end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::filesystem::path dir = dirs.substr(start, end - start);
        // Host names are case-sensitive, so the word is tried as typed and then in lower case:
        // "TAR" also finds tar.
        for (const auto& name : {word, lower(word)}) {
            auto p = dir / name;
            std::error_code ec;
            if (!dir.empty() && std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0)
                return p;
        }
        start = end + 1;
    }
    return std::nullopt;
}

void CommandInterpreter::say(const std::string& text)
{
    // redirect_ is set only while a built-in runs, so the messages of run_program and "Bad command
    // or file name" reach the console even when output is redirected.
    if (redirect_)
        *redirect_ += text + "\r\n";
    else
        pc_.console_write(text + "\r\n");
}

int CommandInterpreter::last_exit_code() const { return pc_.dos().last_child_code(); }

int CommandInterpreter::run(std::string_view line)
{
    ParsedCommand cmd = parse(line);
    int code = 0;
    std::string translated;
    if (cmd.words.empty()) {
        translated = "(nothing)";
    } else {
        bool handled = false;
        std::string out;
        // redirect_ points at a local string, so it must be cleared on every way out, exceptions
        // included; otherwise a later say() would write through a dangling pointer.
        if (cmd.output)
            redirect_ = &out;
        try {
            code = run_builtin(cmd, handled);
        } catch (...) {
            redirect_ = nullptr;
            throw;
        }
        redirect_ = nullptr;
        if (handled) {
            translated = "built-in " + lower(cmd.words[0]);
            // The file is opened only after the built-in has finished, so "type a > a" reads the
            // old contents before create empties the file. Output to "nul" is dropped.
            if (cmd.output && lower(*cmd.output) != "nul") {
                // Appending opens the existing file and falls back to creating it. The seek to the
                // end matters for that first case; in a new file it changes nothing.
                auto h = cmd.append ? pc_.dos().open(*cmd.output, open_mode::write) : pc_.dos().create(*cmd.output);
                if (!h.ok() && cmd.append)
                    h = pc_.dos().create(*cmd.output);
                if (h.ok()) {
                    pc_.dos().seek(h.value, 0, Seek::end);
                    pc_.dos().write(h.value, out);
                    pc_.dos().close(h.value);
                }
            }
        } else if (auto program = find_program(cmd.words[0])) {
            code = run_program(*program, cmd, translated);
        } else {
            say("Bad command or file name");
            translated = "not found";
            code = 1;
        }
    }
    // last_exit_code() reads this value back from DOS, so it is stored for every outcome,
    // including 0 for an empty line.
    pc_.dos().set_child_code(code);
    pc_.transcript().line("run " + std::string(line) + " => " + translated + " => exit " + std::to_string(code));
    return code;
}

int CommandInterpreter::run_program(const std::filesystem::path& program, const ParsedCommand& cmd,
                                    std::string& shown_line)
{
    // The first argument is the host path of the program; it serves both as the file to start and
    // as argv[0].
    std::vector<std::string> args{program.string()};
    for (std::size_t i = 1; i < cmd.words.size(); ++i)
        args.push_back(translate_argument(cmd.words[i]));
    for (const auto& a : args)
        shown_line += (shown_line.empty() ? "" : " ") + shown(a);

    // An empty result means that the name has no host path; the check below turns it into an error
    // before anything is started.
    auto redirect_target = [&](const std::string& dos) -> std::string {
        if (lower(dos) == "nul")
            return "/dev/null";
        auto p = host_path(dos);
        return p ? p->string() : std::string();
    };
    // Without "<" the program reads from /dev/null and gets end of file at once, so it cannot take
    // input meant for the emulator itself.
    std::string out_path, in_path = "/dev/null";
    if (cmd.output) {
        out_path = redirect_target(*cmd.output);
        shown_line += (cmd.append ? " >> " : " > ") + shown(out_path);
    }
    if (cmd.input) {
        in_path = redirect_target(*cmd.input);
        shown_line += " < " + shown(in_path);
    }
    if ((cmd.output && out_path.empty()) || in_path.empty()) {
        say("File not found");
        return 1;
    }

    int pipe_fds[2];
    // Close-on-exec keeps the original pipe ends out of the program; the copies that dup2 makes on
    // descriptors 1 and 2 do not carry the flag and stay open there.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        say("Cannot start " + program.string());
        return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added, so the redirection files
    // are opened before it changes directory.
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    if (cmd.output)
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                         O_WRONLY | O_CREAT | (cmd.append ? O_APPEND : O_TRUNC), 0666);
    else
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    // Error output goes to the pipe even when standard output is redirected, so error messages
    // still appear on the console.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    auto cwd = pc_.dos().host_path(pc_.dos().current_path() + "\\");
    std::string cwd_text = cwd ? cwd->string() : std::string("/");
    posix_spawn_file_actions_addchdir_np(&actions, cwd_text.c_str());

    // The pointers refer to the strings in `args`, which must not change until the spawn is done.
    // posix_spawn expects the list to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's copy of the write end is closed right after the spawn: while it is open, read()
    // would never report end of file and the loop below could not finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (rc != 0) {
        ::close(pipe_fds[0]);
        // posix_spawn returns the error number instead of setting errno, so `rc` is what strerror
        // gets.
        say("Cannot run " + program.filename().string() + ": " + std::strerror(rc));
        return 1;
    }

    // Show the program's output while it runs, and let the front end take
    // its turns (drawing, the script, the run bound).
    int status = 0;
    bool open_pipe = true, done = false;
    char buf[4096];
    try {
        // Both conditions are needed: output may still wait in the pipe after the program has
        // ended, and a program may close its output and run on.
        while (!done || open_pipe) {
            if (open_pipe) {
                pollfd p{pipe_fds[0], POLLIN, 0};
                // The wait is limited to 10 ms so that a silent program does not hold up
                // pc_.poll() below. Once the pipe is closed, the short sleep keeps the loop from
                // spinning.
                if (::poll(&p, 1, 10) > 0) {
                    ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
                    if (n <= 0) {
                        open_pipe = false;
                    } else {
                        std::string text;
                        // Host programs end lines with a bare line feed, which on a DOS console
                        // only moves down; a carriage return is put before it, so "a\nb" becomes
                        // "a\r\nb".
                        for (ssize_t i = 0; i < n; ++i) {
                            if (buf[i] == '\n' && (text.empty() || text.back() != '\r'))
                                text.push_back('\r');
                            text.push_back(buf[i]);
                        }
                        pc_.console_write(text);
                    }
                }
            } else {
                ::usleep(2000);
            }
            if (!done) {
                // WNOHANG returns at once while the program runs. `done` also records that it has
                // been reaped, after which its status can no longer be fetched.
                pid_t w = ::waitpid(pid, &status, WNOHANG);
                if (w == pid)
                    done = true;
            }
            pc_.poll(PollReason::child_running);
        }
    } catch (...) {
        ::kill(pid, SIGKILL);
        // An exception from the console or the front end must not leave a zombie, so a child not
        // yet reaped is waited for before the exception goes on.
        if (!done)
            ::waitpid(pid, &status, 0);
        ::close(pipe_fds[0]);
        throw;
    }
    ::close(pipe_fds[0]);
    // A normal exit passes its own code on. Death by a signal gives 128 plus the signal number, as
    // shells do: signal 9 becomes 137.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return (128 + WTERMSIG(status)) & 0xFF;
}

int CommandInterpreter::run_builtin(const ParsedCommand& cmd, bool& handled)
{
    Dos& dos = pc_.dos();
    std::string name = lower(cmd.words[0]);
    std::vector<std::string> args;
    for (std::size_t i = 1; i < cmd.words.size(); ++i) {
        // Switches such as "/Y" are dropped, so args[0] and args[1] are the real operands. echo
        // keeps them, as they are part of its text.
        if (cmd.words[i][0] != '/' || name == "echo")
            args.push_back(cmd.words[i]);
    }
    handled = true;
    if (name.size() == 2 && name[1] == ':') {
        if (!pc_.drives().select(name[0])) {
            say("Invalid drive specification");
            return 1;
        }
        return 0;
    }
    // The files a copy or del argument names: a pattern, or a directory
    // standing for all its files.
    auto matches = [&](std::string spec) {
        // The whole list is collected before anything is done with it, so files that copy creates
        // or del removes cannot disturb the search. The directory part is put back because the
        // search yields bare names.
        auto attrs = dos.attributes(spec);
        if (attrs.ok() && (attrs.value & attr::directory))
            spec += "\\*.*";
        std::vector<std::string> found;
        FindState state;
        for (auto f = dos.find_first(spec, 0, state); f.ok(); f = dos.find_next(state))
            found.push_back(dos_dir_part(spec) + f.value.name);
        return found;
    };
    if (name == "copy") {
        if (args.empty()) {
            say("Required parameter missing");
            return 1;
        }
        auto sources = matches(args[0]);
        if (sources.empty()) {
            say("File not found - " + args[0]);
            return 1;
        }
        // With one operand the files go to the current directory.
        std::string target = args.size() > 1 ? args[1] : std::string(".");
        auto target_attrs = dos.attributes(target);
        bool into_dir = target.back() == '\\' || target.back() == ':' || target == "." || target == ".." ||
                        (target_attrs.ok() && (target_attrs.value & attr::directory));
        // A separator is added unless the target ends in one or in a colon, so that the file name
        // can simply follow: "B:" and F.TXT give "B:F.TXT".
        if (into_dir && target.back() != '\\' && target.back() != ':')
            target += "\\";
        int copied = 0;
        bool first = true;
        for (const auto& from : sources) {
            std::string to = into_dir ? target + from.substr(dos_dir_part(from).size()) : target;
            auto a = host_path(from), b = host_path(to);
            // This must come before the create below, which would empty the source if both names
            // meant the same file. weakly_canonical also accepts a target that does not exist yet.
            if (a && b && std::filesystem::weakly_canonical(*a) == std::filesystem::weakly_canonical(*b)) {
                say("File cannot be copied onto itself");
                return 1;
            }
            auto in = dos.open(from, open_mode::read);
            if (!in.ok())
                continue;
            // Several sources into one file are joined, as DOS does.
            auto out = (into_dir || first) ? dos.create(to) : dos.open(to, open_mode::write);
            if (!out.ok()) {
                dos.close(in.value);
                say("Cannot create " + to);
                return 1;
            }
            // For the second and later sources of a joined copy this puts the data after what is
            // already there; a newly created file is at its end anyway.
            dos.seek(out.value, 0, Seek::end);
            std::vector<std::uint8_t> buf(32768);
            for (;;) {
                auto n = dos.read(in.value, buf);
                if (!n.ok() || n.value == 0)
                    break;
                dos.write(out.value, std::span<const std::uint8_t>(buf.data(), n.value));
            }
            dos.close(in.value);
            dos.close(out.value);
            // Reached only after a source was opened and copied, so if the first one is skipped,
            // the next still creates the target afresh.
            first = false;
            ++copied;
        }
        say("        " + std::to_string(copied) + " file(s) copied");
        return copied > 0 ? 0 : 1;
    }
    if (name == "del" || name == "erase") {
        if (args.empty()) {
            say("Required parameter missing");
            return 1;
        }
        auto files = matches(args[0]);
        if (files.empty()) {
            say("File not found");
            return 1;
        }
        // A file that cannot be removed does not stop the others; one message covers all failures.
        int failed = 0;
        for (const auto& f : files)
            failed += dos.remove(f) != Error::none;
        if (failed)
            say("Access denied");
        return failed ? 1 : 0;
    }
    if (name == "ren" || name == "rename") {
        if (args.size() < 2) {
            say("Required parameter missing");
            return 1;
        }
        // The new name is taken in the directory of the old one: "ren A:\X\OLD NEW" renames to
        // A:\X\NEW.
        Error e = dos.rename(args[0], dos_dir_part(args[0]) + args[1]);
        if (e != Error::none)
            say(e == Error::file_not_found ? "File not found" : "Duplicate file name or file not found");
        return e == Error::none ? 0 : 1;
    }
    if (name == "md" || name == "mkdir" || name == "rd" || name == "rmdir" || name == "cd" || name == "chdir") {
        if (args.empty()) {
            if (name == "cd" || name == "chdir") {
                say(dos.current_path());
                return 0;
            }
            say("Required parameter missing");
            return 1;
        }
        // The first letter is enough to tell the three pairs apart: m for md and mkdir, r for rd
        // and rmdir, c for cd and chdir.
        Error e = name[0] == 'm' ? dos.make_dir(args[0]) : name[0] == 'r' ? dos.remove_dir(args[0])
                                                                          : dos.change_dir(args[0]);
        if (e != Error::none)
            say(name[0] == 'm' ? "Unable to create directory"
                : name[0] == 'r' ? "Invalid path, not directory, or directory not empty"
                                 : "Invalid directory");
        return e == Error::none ? 0 : 1;
    }
    if (name == "echo") {
        // The line was split at blanks, so the words are joined again with one blank each, however
        // many were typed.
        std::string text;
        for (const auto& a : args)
            text += (text.empty() ? "" : " ") + a;
        say(text);
        return 0;
    }
    if (name == "type") {
        if (args.empty()) {
            say("Required parameter missing");
            return 1;
        }
        auto h = dos.open(args[0], open_mode::read);
        if (!h.ok()) {
            say("File not found - " + args[0]);
            return 1;
        }
        std::string text;
        std::vector<std::uint8_t> buf(4096);
        for (;;) {
            auto n = dos.read(h.value, buf);
            if (!n.ok() || n.value == 0)
                break;
            text.append(reinterpret_cast<const char*>(buf.data()), n.value);
        }
        dos.close(h.value);
        // Bypasses say(), which would add a line end that is not in the file.
        if (redirect_)
            *redirect_ += text;
        else
            pc_.console_write(text);
        return 0;
    }
    // Not a failure: it tells run() to look for a program of this name, and the returned 0 is
    // replaced by that outcome.
    handled = false;
    return 0;
}

} // namespace pc
