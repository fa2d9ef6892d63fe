// The program runner: settings, front end, the program, and its end.
#include "pc/runner.h"

#include "pc/shell/command.h"
#include "pc/shell/command_prompt.h"
#include "support/cp437.h"
#include "pc/dos/dos.h"
#include "pc/frontend/end_signals.h"
#include "pc/machine/errors.h"
#include "pc/bios/keyboard.h"
#include "pc/frontend/keys.h"
#include "pc/machine/machine.h"
#include "pc/frontend/script.h"
#include "pc/frontend/terminal.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace pc {

namespace {

// The last guard of a scripted run: a program that loops without ever
// reaching a polling point is stopped ten seconds after the run's limit.
extern "C" void on_alarm(int)
{
    // A signal handler may interrupt anything, so it uses only write and _exit, which are safe
    // there, and no stdio. The size leaves out the closing NUL.
    static const char kText[] = "the run did not reach a polling point within its time limit; stopped\n";
    ssize_t ignored = ::write(2, kText, sizeof kText - 1);
    (void)ignored;
    ::_exit(124);
}

// The lines of a script that the run did not come to, in the transcript,
// and how many on standard error.
void note_unused_script(const std::string& name, const ScriptFrontEnd& script, Transcript& transcript)
{
    auto unused = script.unused();
    if (unused.empty())
        return;
    for (const auto& c : unused)
        transcript.line("unused script line " + std::to_string(c.line) + ": " + c.source);
    std::fprintf(stderr, "%s: the program ended before the script: %zu command%s from line %d on %s not used\n",
                 name.c_str(), unused.size(), unused.size() == 1 ? "" : "s", unused.front().line,
                 unused.size() == 1 ? "was" : "were");
}

// Why the run ended: its first line after "end", any further lines (the
// screen of a failed expect) each after "| ".
void note_end(const std::string& message, Transcript& transcript)
{
    std::istringstream lines(message);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        transcript.line(first ? "end " + line : line.empty() ? std::string("|") : "| " + line);
        first = false;
    }
}

std::string quoted(const std::string& arg)
{
    // An empty argument must be quoted too, or the shell would lose it.
    if (!arg.empty() && arg.find_first_of(" \t'\"\\$`;&|<>()*?[]{}!#~") == std::string::npos)
        return arg;
    std::string out = "'";
    // A single quote cannot stand inside single quotes: the string is closed, an escaped quote
    // added and the string reopened, so it's becomes 'it'\''s'.
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

std::string describe_keys(const std::vector<std::uint16_t>& codes)
{
    std::string out;
    for (auto code : codes) {
        auto ch = static_cast<std::uint8_t>(code & 0xFF);
        // Ctrl+Backspace gives character 127 from the Backspace key: a key
        // by name, not the character of that code.
        bool control = ch < 32 || (ch == 127 && code >> 8 != 0);
        if (ch == '\r')
            out += "<Enter>";
        else if (!control)
            out += support::cp437_to_utf8(std::string(1, static_cast<char>(ch)));
        else
            out += "<" + key_name(code) + ">";
    }
    return out;
}

// Turns typed DOS lines into one host shell command. Only lines ended by Enter count; text after
// the last Enter is dropped. A drive change followed by a program name becomes a cd and the
// program's host path, joined by &&.
std::string host_command_of_keys(Pc& pc, const std::vector<std::uint16_t>& codes)
{
    std::vector<std::string> lines;
    std::string line;
    for (auto code : codes) {
        auto ch = static_cast<char>(code & 0xFF);
        if (ch == '\r') {
            lines.push_back(line);
            line.clear();
        } else if (ch != 0) {
            // Keys with low byte 0 carry no text and are left out of the line.
            line.push_back(ch);
        }
    }
    std::string out;
    // Drive lines really switch the current drive while the later lines are worked out, so it is
    // remembered here and selected again before returning.
    char current = pc.drives().current();
    CommandInterpreter& cmd = pc.command();
    for (const auto& l : lines) {
        auto parsed = CommandInterpreter::parse(l);
        if (parsed.words.empty())
            continue;
        std::string part;
        const std::string& first = parsed.words[0];
        if (first.size() == 2 && first[1] == ':') {
            Drive* d = pc.drives().find(first[0]);
            // A line naming a missing or unready drive adds nothing, and the lines after it are
            // still handled.
            if (!d || !d->ready())
                continue;
            pc.drives().select(first[0]);
            auto host = cmd.host_path(first);
            part = "cd " + quoted(host ? host->string() : d->host_root().string());
        } else {
            auto program = cmd.find_program(first);
            // The program search comes first, then a plain path translation; if both find nothing,
            // the word stays as typed.
            auto host = program ? program : cmd.host_path(first);
            part = quoted(host ? host->string() : first);
            for (std::size_t i = 1; i < parsed.words.size(); ++i)
                part += " " + quoted(cmd.translate_argument(parsed.words[i]));
        }
        out += (out.empty() ? "" : " && ") + part;
    }
    pc.drives().select(current);
    return out;
}

namespace {

// The command prompt after the program, for a run that ended well with
// keys left for it, and in a scripted run only while the script has more
// than waits left; a script that runs out there ends it as "exit" would.
// What else ends it (an end signal, a failed expect, the run's limit)
// becomes the run's end.
void prompt_after(Pc& pc, ScriptFrontEnd* scripted, int& status, std::string& message)
{
    if (status != 0 || pc.keyboard().empty() || (scripted && !scripted->goes_on()))
        return;
    pc.transcript().line("prompt");
    try {
        run_command_prompt(pc);
    } catch (const ProgramExit& end) {
        if (end.kind == ProgramExit::Kind::script_ended)
            return;
        status = end.code;
        message = end.message;
    }
}

} // namespace

int run_program(const std::string& name, const Program& program, const RunOptions& options)
{
    // What the messages go under: the name the program was started by.
    const std::string& shown = options.shown_name.empty() ? name : options.shown_name;
    Config config;
    std::vector<ScriptCommand> script;
    try {
        config = options.getenv ? read_settings(name, options.getenv) : read_settings(name);
        if (config.script) {
            std::ifstream in(*config.script, std::ios::binary);
            if (!in)
                throw ScriptError("cannot read the script " + config.script->string());
            std::ostringstream text;
            text << in.rdbuf();
            script = parse_script(text.str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", shown.c_str(), e.what());
        return 2;
    }

    std::unique_ptr<FrontEnd> front_end;
    TerminalFrontEnd* terminal = nullptr;
    ScriptFrontEnd* scripted = nullptr;
    if (config.script) {
        auto s = std::make_unique<ScriptFrontEnd>(std::move(script), std::chrono::seconds(config.time_limit_s));
        scripted = s.get();
        front_end = std::move(s);
        catch_end_signals(-1, nullptr, nullptr);
        std::signal(SIGALRM, on_alarm);
        ::alarm(static_cast<unsigned>(config.time_limit_s + 10));
    } else {
        std::string error;
        auto t = TerminalFrontEnd::start(shown, config, error);
        if (!t) {
            std::fprintf(stderr, "%s: %s\n", shown.c_str(), error.c_str());
            return 2;
        }
        terminal = t.get();
        front_end = std::move(t);
    }

    std::unique_ptr<Pc> pc;
    int status = 0;
    std::string message;
    try {
        pc = std::make_unique<Pc>(config);
        if (config.transcript && !pc->transcript().is_open()) {
            if (terminal)
                terminal->finish();
            std::fprintf(stderr, "%s: cannot write the transcript %s\n", shown.c_str(),
                         config.transcript->string().c_str());
            return 2;
        }
        pc->set_front_end(front_end.get());
        if (terminal)
            terminal->attach(*pc);
        try {
            program(*pc);
            // Returning from the program is a terminate with code 0.
            status = pc->dos().exit_code_for(0);
        } catch (const ProgramExit& end) {
            // Only a terminate goes on to the prompt; any other end is
            // settled below.
            if (end.kind != ProgramExit::Kind::terminate)
                throw;
            status = end.code;
            message = end.message;
        }
        if (options.command_prompt)
            prompt_after(*pc, scripted, status, message);
    } catch (const ProgramExit& end) {
        status = end.code;
        message = end.message;
    } catch (const Fault& fault) {
        status = 70;
        message = std::string("the program stopped: ") + fault.what();
    } catch (const std::exception& e) {
        status = 70;
        message = std::string("the program stopped: ") + e.what();
    }
    if (terminal) {
        terminal->finish();
    } else {
        release_end_signals();
        ::alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    if (pc)
        pc->set_front_end(nullptr);
    if (!message.empty())
        std::fprintf(stderr, "%s: %s\n", shown.c_str(), message.c_str());
    if (pc) {
        for (const auto& notice : pc->notices())
            std::fprintf(stderr, "%s: %s\n", shown.c_str(), notice.c_str());
        if (scripted)
            note_unused_script(shown, *scripted, pc->transcript());
        auto keys = pc->keyboard().pending();
        if (!keys.empty()) {
            std::string keys_shown = describe_keys(keys);
            std::string host = host_command_of_keys(*pc, keys);
            std::printf("%s: keys left in the keyboard buffer: %s\n", shown.c_str(), keys_shown.c_str());
            pc->transcript().line("keys " + keys_shown);
            if (!host.empty()) {
                std::printf("%s: they stand for the host command: %s\n", shown.c_str(), host.c_str());
                pc->transcript().line("host " + host);
            }
            std::fflush(stdout);
        }
        if (!message.empty())
            note_end(message, pc->transcript());
        pc->transcript().line("exit " + std::to_string(status));
    }
    return status;
}

} // namespace pc
