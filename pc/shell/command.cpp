// Parsing, path translation and the run of one command line: built-in
// commands through their table, batch files through the batch runner,
// host programs through the child starter (command_child.cpp).
#include "pc/shell/command.h"

#include "pc/shell/batch.h"
#include "pc/shell/command_builtins.h"
#include "pc/shell/command_words.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/machine/machine.h"

#include <cctype>
#include <cstring>

namespace pc {

namespace {

// The leading letters of a command word: "echo" of "echo.", "cd" of "cd\".
std::size_t name_length(std::string_view word)
{
    std::size_t n = 0;
    while (n < word.size() && std::isalpha(static_cast<unsigned char>(word[n])))
        ++n;
    return n;
}

bool is_batch_file(const std::filesystem::path& p)
{
    // The size test keeps a file named just ".BAT" from counting.
    std::string name = dos_upper(p.filename().string());
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".BAT") == 0;
}

} // namespace

// Splits at blanks and redirection signs; quotes have no special meaning. The word after a sign
// goes to that target and the next one is an argument again, so "dir >out a" gives the words dir
// and a with output out. When a target is named twice, the last one wins.
ParsedCommand CommandInterpreter::parse(std::string_view line)
{
    ParsedCommand cmd;
    std::string word;
    enum class Target { argument, output, errors, input } target = Target::argument;
    auto flush = [&] {
        if (word.empty())
            return;
        if (target == Target::output)
            cmd.output = word;
        else if (target == Target::errors)
            cmd.errors = word;
        else if (target == Target::input)
            cmd.input = word;
        else
            cmd.words.push_back(word);
        word.clear();
        target = Target::argument;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (is_blank(c)) {
            flush();
        } else if (c == '>' || c == '<') {
            // "2>" when the 2 stands alone: "a2>x" keeps the argument "a2".
            bool errors = c == '>' && word == "2" && target == Target::argument && (i == 1 || is_blank(line[i - 2]));
            // The 2 belongs to the sign; left in place, the flush below would make it an argument.
            if (errors)
                word.clear();
            flush();
            bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
            if (append)
                ++i;
            if (errors) {
                target = Target::errors;
                cmd.errors_append = append;
                // "&1" is stored as a mark in place of a file name. The target goes back to
                // argument because no word follows it.
                if (line.substr(i + 1, 2) == "&1") {
                    cmd.errors = "&1";
                    i += 2;
                    target = Target::argument;
                }
            } else if (c == '>') {
                target = Target::output;
                cmd.append = append;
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
    // A trailing separator is kept in the result, here and at the end, by appending an empty part.
    bool dir_form = !dos_path.empty() && (dos_path.back() == '\\' || dos_path.back() == '/');
    auto loc = pc_.drives().locate(dos_path, true);
    if (loc.ok()) {
        auto p = loc.value.host_path();
        if (dir_form)
            p /= "";
        return p;
    }
    if (loc.error != Error::path_not_found)
        return std::nullopt;
    // Some directories do not exist yet: resolve what exists, then name the
    // rest as DOS would create it. As in locate, ".." at the root stays
    // there, and nothing is named through a host entry DOS does not see.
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
    const std::filesystem::path& root = d->host_root();
    std::vector<std::string> parts;
    // A relative path starts from the drive's own current directory, so "A:X" depends on where A:
    // stands.
    if (!absolute)
        parts = d->cwd;
    std::size_t start = absolute ? 1 : 0;
    while (start < rest.size()) {
        auto end = rest.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = rest.size();
        if (end > start)
            parts.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    // The directories from the root down, each with whether it exists.
    std::vector<std::pair<std::filesystem::path, bool>> walk{{root, true}};
    // Each part adds an entry to walk, and ".." takes one off but never the root, so back() is
    // always valid. For \GAME\SAVE\X.DAT where only GAME exists, GAME comes from the lookup, and
    // SAVE and X.DAT get the names DOS would give them. Below a missing directory nothing is
    // looked up any more.
    for (const auto& part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (walk.size() > 1)
                walk.pop_back();
            continue;
        }
        auto cut = cut_to_83(part, true);
        // A device's name is no file or directory that DOS could make.
        if (!cut.ok() || pc_.drives().is_device(cut.value))
            return std::nullopt;
        // This must be a copy: emplace_back below can move the vector's storage, which would leave
        // a reference dangling.
        auto [host, existing] = walk.back();
        if (existing) {
            if (auto e = lookup_dos_name(host, root, cut.value)) {
                walk.emplace_back(e->host, true);
                continue;
            }
            if (hidden_from_dos(host / host_name_of_dos(cut.value)))
                return std::nullopt;
        }
        walk.emplace_back(host / host_name_of_dos(cut.value), false);
    }
    std::filesystem::path host = walk.back().first;
    if (dir_form)
        host /= "";
    return host;
}

// Decides whether a program's argument is a DOS path that needs its host form. A known drive or a
// backslash is enough. A plain name must already fit 8.3 and exist in the current directory, so
// ordinary words pass unchanged, as do words with "/" or a leading "-". A path that cannot be
// resolved is passed as typed.
std::string CommandInterpreter::translate_argument(const std::string& word)
{
    bool dos_path = false;
    if (is_drive_word(word) && pc_.drives().find(word[0]))
        dos_path = true;
    else if (word.find('\\') != std::string::npos)
        dos_path = true;
    else if (word.find('/') == std::string::npos && word[0] != '-') {
        auto name = cut_to_83(word);
        auto cwd = pc_.drives().locate(".\\", false);
        if (name.ok() && name.value == dos_upper(word) && cwd.ok() &&
            lookup_dos_name(cwd.value.host_dir, cwd.value.drive->host_root(), name.value))
            dos_path = true;
    }
    if (!dos_path)
        return word;
    auto host = host_path(word);
    return host ? host->string() : word;
}

void CommandInterpreter::emit(const std::string& text)
{
    // The innermost target comes first: a built-in's own redirection, then that of the batch file
    // around it, then the console. Inherited output is appended so that successive commands do not
    // overwrite each other.
    if (redirect_) {
        *redirect_ += text;
    } else if (inherited_output_) {
        write_redirected(inherited_output_, true, text);
    } else {
        pc_.console_write(text);
    }
}

void CommandInterpreter::say(const std::string& text) { emit(text + "\r\n"); }

int CommandInterpreter::last_exit_code() const { return pc_.dos().last_child_code(); }

void CommandInterpreter::record(std::string_view line, const std::string& translated, int code)
{
    pc_.transcript().line("run " + std::string(line) + " => " + translated + " => exit " + std::to_string(code));
}

int CommandInterpreter::run(std::string_view line)
{
    std::string translated;
    bool program_ran = false;
    int code = dispatch(line, translated, program_ran);
    // Here every result becomes the exit code, built-ins included, unlike in run_line.
    pc_.dos().set_child_code(code);
    record(line, translated, code);
    return code;
}

int CommandInterpreter::run(std::string_view line, const WriteScope& scope)
{
    // The scope belongs to the caller and is held only by pointer, so the old one is put back even
    // when run throws.
    struct Restore {
        const WriteScope*& scope;
        const WriteScope* saved;
        ~Restore() { scope = saved; }
    } restore{scope_, scope_};
    scope_ = &scope;
    return run(line);
}

int CommandInterpreter::run_line(std::string_view line)
{
    std::string_view text = trim_front(line);
    if (!text.empty() && text.front() == '@')
        text = trim_front(text.substr(1));
    std::string translated;
    bool program_ran = false;
    int code = dispatch(text, translated, program_ran);
    // Only programs and batch files change the exit code. After a program ends with 2, an echo in
    // between does not disturb a following "if errorlevel 2".
    if (program_ran)
        pc_.dos().set_child_code(code);
    record(text, translated, code);
    return code;
}

int CommandInterpreter::dispatch(std::string_view line, std::string& translated, bool& program_ran)
{
    std::string_view text = trim_front(line);
    std::size_t n = name_length(text);
    if (n > 0 && (n == text.size() || is_blank(text[n]))) {
        std::string name = lower_text(std::string(text.substr(0, n)));
        const Builtin* b = find_builtin(name);
        // These built-ins get the rest of the line unparsed. In "if exist a echo x >y" the
        // redirection must belong to the echo, which is parsed when the if runs it.
        if (b && b->whole_line) {
            translated = "built-in " + name;
            BuiltinCall call{*this, name, {}, false, text.substr(n)};
            return b->run(call);
        }
    }
    ParsedCommand cmd = parse(text);
    // A command's own ">" goes before the batch file's; without one it appends to the inherited
    // file.
    if (!cmd.output && inherited_output_) {
        cmd.output = inherited_output_;
        cmd.append = true;
    }
    return run_parsed(std::move(cmd), translated, program_ran);
}

int CommandInterpreter::run_parsed(ParsedCommand cmd, std::string& translated, bool& program_ran)
{
    if (cmd.words.empty()) {
        translated = "(nothing)";
        return 0;
    }
    // This refers into cmd.words, and the insert below can move that storage, so first must not be
    // used after it. tail is a copy for that reason.
    const std::string& first = cmd.words[0];
    if (first.size() == 2 && is_drive_word(first)) {
        translated = "built-in drive change";
        if (pc_.drives().select(first[0]))
            return 0;
        say("Invalid drive specification");
        return 1;
    }
    std::size_t n = name_length(first);
    std::string tail = first.substr(n);
    // The letters alone do not make a built-in: what follows must be nothing or one of these
    // signs. "cd\games" is cd with the argument \games, while "dir2" is looked up as a program.
    const Builtin* b = n > 0 && (tail.empty() || std::strchr(".\\/", tail[0]))
                           ? find_builtin(lower_text(first.substr(0, n)))
                           : nullptr;
    if (b) {
        BuiltinCall call{*this, std::string(b->name), {}, false, {}};
        bool echo = call.name == "echo";
        // For "echo.hi" the dot goes and "hi" becomes the first argument; "echo." leaves no
        // argument, just the flag.
        if (echo && !tail.empty() && tail[0] == '.') {
            call.dot_form = true;
            tail.erase(0, 1);
        }
        if (!tail.empty())
            cmd.words.insert(cmd.words.begin() + 1, tail);
        // Words that begin with "/" are switches, but echo and set take
        // them as text.
        const bool text_words = echo || call.name == "set";
        for (std::size_t i = 1; i < cmd.words.size(); ++i) {
            if (cmd.words[i][0] != '/' || text_words)
                call.args.push_back(cmd.words[i]);
        }
        translated = "built-in " + call.name;
        // Output is collected in memory and the file is written after the built-in returns, so a
        // command can still read the file it is about to replace.
        std::string out;
        if (cmd.output)
            redirect_ = &out;
        int code = 0;
        try {
            code = b->run(call);
        } catch (...) {
            // redirect_ points at the local out, so it must be cleared before the exception leaves
            // this function.
            redirect_ = nullptr;
            throw;
        }
        redirect_ = nullptr;
        write_redirected(cmd.output, cmd.append, out);
        // A built-in writes nothing to standard error, but the file that
        // "2>" names is made all the same.
        if (cmd.errors_to_file())
            write_redirected(cmd.errors, cmd.errors_append, "");
        return code;
    }
    // Built-ins were tried first, so a program with the same name is not reached by its bare name.
    if (auto program = find_program(first)) {
        program_ran = true;
        if (is_batch_file(*program))
            return run_batch_file(*program, cmd, translated);
        return run_program(*program, cmd, translated);
    }
    say("Bad command or file name");
    translated = "not found";
    return 1;
}

void CommandInterpreter::write_redirected(const std::optional<std::string>& target, bool append,
                                          const std::string& out)
{
    if (!target || is_nul_device(*target))
        return;
    Dos& dos = pc_.dos();
    // Appending to a file that does not exist yet creates it. Empty output without append still
    // makes or empties the file, and when nothing can be opened the output is dropped silently.
    auto h = append ? dos.open(*target, open_mode::kWrite) : dos.create(*target);
    if (!h.ok() && append)
        h = dos.create(*target);
    if (!h.ok())
        return;
    dos.seek(h.value, 0, Seek::end);
    dos.write(h.value, out);
    dos.close(h.value);
}

int CommandInterpreter::run_batch_file(const std::filesystem::path& file, const ParsedCommand& cmd,
                                       std::string& shown_line)
{
    shown_line = "batch " + file.string();
    // The output of a redirected batch file is that of all its commands.
    struct Restore {
        std::optional<std::string>& target;
        std::optional<std::string> saved;
        ~Restore() { target = saved; }
    } restore{inherited_output_, inherited_output_};
    if (cmd.output) {
        // The file is emptied once here, since the commands inside only append. A batch file that
        // inherits its target arrives with append set, so it keeps what was written before.
        if (!cmd.append)
            write_redirected(cmd.output, false, "");
        inherited_output_ = cmd.output;
    }
    return run_batch(*this, file, cmd.words);
}

} // namespace pc
