// The batch file runner and the commands that only make sense inside a
// batch file's run: if, goto, shift, call and rem.
#include "pc/shell/batch.h"

#include "pc/shell/command.h"
#include "pc/shell/command_builtins.h"
#include "pc/shell/command_words.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/machine/machine.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace pc {

namespace {

// DOS compares the first eight characters of a label.
constexpr std::size_t kLabelLength = 8;
constexpr char kEndOfText = '\x1A';

// Gives nothing when the file cannot be opened, but an empty list for an empty file, so that
// run_batch can tell a missing file from one with no lines.
std::optional<std::vector<std::string>> read_batch_lines(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    if (auto end = text.find(kEndOfText); end != std::string::npos)
        text.erase(end);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A last line without a newline still counts, and a newline at the end adds no empty line:
    // "a\r\nb" gives two lines, "a\r\n" gives one.
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Both the word of a goto and the label line pass through here, so they match without regard to
// case or leading colons. ":InstallDisk1" and "installdisk2" both become INSTALLD and are the same
// label.
std::string label_key(std::string_view label)
{
    label = trim_front(label);
    while (!label.empty() && label.front() == ':')
        label.remove_prefix(1);
    std::string_view rest = label;
    return dos_upper(next_word(rest).substr(0, kLabelLength));
}

// The label a line defines, if it is a label line.
std::optional<std::string> label_of(std::string_view line)
{
    line = trim_front(line);
    if (line.empty() || line.front() != ':')
        return std::nullopt;
    return label_key(line);
}

bool exists(CommandInterpreter& shell, const std::string& name)
{
    // "dir\NUL" exists when the directory does.
    std::string upper = dos_upper(name);
    std::string dir = dos_dir_part(name);
    if (upper.substr(dir.size()) == "NUL") {
        if (dir.empty())
            return true;
        auto host = shell.host_path(dir);
        // With an error code, is_directory gives false on a failure instead of throwing.
        std::error_code ec;
        return host && std::filesystem::is_directory(*host, ec);
    }
    FindState state;
    return shell.pc().dos().find_first(name, 0, state).ok();
}

} // namespace

// One pass from left to right; text put in is not scanned again. With args {"go", "x"}, "copy %1
// %10 5%%" becomes "copy x x0 5%": one digit is taken, and the 0 stays as text. A number past the
// arguments or an unknown variable gives nothing, and in "50% off" only the % goes.
std::string expand_batch_line(std::string_view line, const std::vector<std::string>& args,
                              const DosEnvironment& env)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out.push_back(line[i]);
            continue;
        }
        if (i + 1 >= line.size())
            break; // a lone % at the end is dropped
        char next = line[i + 1];
        if (next == '%') {
            out.push_back('%');
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(next))) {
            std::size_t n = static_cast<std::size_t>(next - '0');
            if (n < args.size())
                out += args[n];
            ++i;
        } else if (auto close = line.find('%', i + 1); close != std::string_view::npos) {
            out += dos_variable(env, std::string(line.substr(i + 1, close - i - 1))).value_or("");
            i = close;
        }
        // A % that opens no reference is dropped.
    }
    return out;
}

int run_batch(CommandInterpreter& shell, const std::filesystem::path& file, std::vector<std::string> args)
{
    BatchFrame* outer = shell.batch();
    // builtin_call sets this flag on the outer frame just before the line runs, and it decides at
    // the end whether the outer file goes on.
    bool called = outer && outer->calling;
    int depth = outer ? outer->depth + 1 : 1;
    if (depth > kBatchDepthLimit) {
        shell.say("Batch files nested too deeply");
        return 1;
    }
    auto lines = read_batch_lines(file);
    if (!lines) {
        shell.say("Batch file missing");
        return 1;
    }
    BatchFrame frame;
    frame.lines = std::move(*lines);
    frame.args = std::move(args);
    frame.depth = depth;
    // Only the outermost batch file resets the count, so all files it starts share one limit.
    if (!outer) {
        shell.batch_steps() = 0;
    }
    // The shell holds a pointer to the local frame, so it must be set back on every way out,
    // exceptions included. Echo returns to its old state only after the outermost file; an "echo
    // off" in a called file stays in force for its caller.
    struct Restore {
        CommandInterpreter& shell;
        BatchFrame* outer;
        bool echo;
        ~Restore()
        {
            shell.set_batch(outer);
            if (!outer)
                shell.set_echo(echo);
        }
    } restore{shell, outer, shell.echo_on()};
    if (!outer)
        shell.set_echo(true);
    shell.set_batch(&frame);

    while (frame.next < frame.lines.size() && !frame.chained && !shell.exit_asked()) {
        long& steps = shell.batch_steps();
        // The message appears once: the count is then set one past the limit, which makes the
        // outer files stop silently and return 1 as well.
        if (steps >= kBatchStepLimit) {
            if (steps == kBatchStepLimit)
                shell.say("Batch file stopped after " + std::to_string(kBatchStepLimit) + " lines");
            steps = kBatchStepLimit + 1;
            break;
        }
        ++steps;
        // The position moves on before the line runs, so a goto can overwrite it afterwards. Label
        // lines count as steps too, which bounds a loop made of nothing but a label and a goto.
        const std::string& raw = frame.lines[frame.next++];
        if (label_of(raw))
            continue;
        std::string line = raw.find('%') == std::string::npos
                               ? raw
                               : expand_batch_line(raw, frame.args, dos_environment(shell.pc()));
        std::string_view text = trim_front(line);
        if (text.empty())
            continue;
        if (shell.echo_on() && text.front() != '@')
            shell.say(shell.pc().dos().current_path() + ">" + std::string(text));
        shell.run_line(text);
        shell.pc().poll(PollReason::child_running);
        // goto only notes its label; the search happens here, from the top of the file, so jumps
        // go both ways and the first of two equal labels wins. A missing label ends this file,
        // while a caller that used "call" goes on.
        if (frame.jump) {
            std::string wanted = label_key(*frame.jump);
            frame.jump.reset();
            std::size_t i = 0;
            while (i < frame.lines.size() && label_of(frame.lines[i]) != wanted)
                ++i;
            if (i == frame.lines.size()) {
                shell.say("Label not found");
                break;
            }
            frame.next = i + 1;
        }
    }
    // This is reached only once the file was read and run. After "Batch file missing" or too deep
    // a nesting, the outer file continues.
    if (outer && !called)
        outer->chained = true;
    // Past the bound the run stopped, here or in a batch file this one
    // started.
    if (shell.batch_steps() > kBatchStepLimit)
        return 1;
    return shell.last_exit_code();
}

// if [not] exist NAME command, if [not] errorlevel N command,
// if [not] TEXT1==TEXT2 command.
int builtin_if(BuiltinCall& call)
{
    std::string_view rest = call.rest;
    std::string word = next_word(rest);
    bool negate = lower_text(word) == "not";
    if (negate)
        word = next_word(rest);
    bool holds = false;
    std::string kind = lower_text(word);
    if (kind == "exist") {
        std::string name = next_word(rest);
        holds = !name.empty() && exists(call.shell, name);
    } else if (kind == "errorlevel") {
        std::string number = next_word(rest);
        int level = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), level);
        if (number.empty() || ec != std::errc() || end != number.data() + number.size()) {
            call.shell.say("Syntax error");
            return 1;
        }
        // At least, not equal: after exit code 3, errorlevel 1, 2 and 3 all hold. Scripts
        // therefore test the highest code first.
        holds = call.shell.last_exit_code() >= level;
    } else {
        auto eq = word.find("==");
        if (eq == std::string::npos) {
            call.shell.say("Syntax error");
            return 1;
        }
        std::string left = word.substr(0, eq), right = word.substr(eq + 2);
        // "a== b" arrives as the word "a==", so the right side is the next word. The comparison
        // minds case.
        if (right.empty())
            right = next_word(rest);
        holds = left == right;
    }
    rest = trim_front(rest);
    // A missing command is an error even when the condition is false.
    if (rest.empty()) {
        call.shell.say("Syntax error");
        return 1;
    }
    if (holds == negate)
        return 0;
    // The rest goes through run_line unparsed, so it can be another if, a goto or a call.
    return call.shell.run_line(rest);
}

int builtin_goto(BuiltinCall& call)
{
    BatchFrame* frame = call.shell.batch();
    if (frame && !call.args.empty())
        frame->jump = call.args[0];
    return 0;
}

int builtin_shift(BuiltinCall& call)
{
    // Every argument moves down one, %0 included: {"go", "x", "y"} becomes {"x", "y"}, and %1 is
    // then y.
    BatchFrame* frame = call.shell.batch();
    if (frame && !frame->args.empty())
        frame->args.erase(frame->args.begin());
    return 0;
}

// call: runs a batch file and comes back to the line after this one.
int builtin_call(BuiltinCall& call)
{
    BatchFrame* frame = call.shell.batch();
    if (frame)
        frame->calling = true;
    // The flag holds only while this line runs. If it stayed set, a later batch file started
    // without "call" would wrongly come back.
    int code = call.shell.run_line(call.rest);
    if (frame)
        frame->calling = false;
    return code;
}

int builtin_rem(BuiltinCall&) { return 0; }

} // namespace pc
