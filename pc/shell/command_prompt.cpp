// The command prompt: the prompt text, the line editor over the keyboard
// and the screen, and the loop that runs what is typed until "exit".
#include "pc/shell/command_prompt.h"

#include "pc/shell/command.h"
#include "pc/shell/command_env.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/video.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

#include <cctype>
#include <cstdint>

namespace pc {

namespace {

// The keys the line editor knows: characters, and scan codes of the keys
// that give none.
constexpr std::uint8_t kBackspace = 0x08, kEnter = 0x0D, kEsc = 0x1B, kCtrlC = 0x03;
constexpr std::uint8_t kScanF1 = 0x3B, kScanF3 = 0x3D, kScanLeft = 0x4B, kScanRight = 0x4D;

void show(Pc& pc, const std::string& text) { pc.console_write(text); }

// The prompt's text for the sequence letter `c` of "$c".
std::string prompt_piece(Pc& pc, char c)
{
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'P': return pc.dos().current_path();
    case 'N': return std::string(1, pc.drives().current());
    case 'G': return ">";
    case 'L': return "<";
    case 'B': return "|";
    case 'Q': return "=";
    case '$': return "$";
    case '_': return "\r\n";
    default: return "";
    }
}

} // namespace

std::string prompt_text(Pc& pc)
{
    const std::string form = dos_variable(dos_environment(pc), "PROMPT").value_or("$P$G");
    std::string out;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] != '$')
            out.push_back(form[i]);
        else if (i + 1 < form.size())
            out += prompt_piece(pc, form[++i]);
    }
    return out;
}

std::string read_command_line(Pc& pc, const std::string& last)
{
    std::string line;
    const int start_column = pc.video().cursor_column();
    // Copies characters of the line before, from where this one has got
    // to: one, or all that are left.
    const auto copy_from_last = [&](bool all) {
        while (line.size() < last.size() && line.size() < kCommandLineLength) {
            const char c = last[line.size()];
            line.push_back(c);
            show(pc, std::string(1, c));
            if (!all)
                break;
        }
    };
    for (;;) {
        const std::uint16_t code = pc.keyboard().read();
        const auto ch = static_cast<std::uint8_t>(code & 0xFF);
        const auto scan = static_cast<std::uint8_t>(code >> 8);
        if (ch == kEnter) {
            show(pc, "\r\n");
            return line;
        }
        if (ch == kCtrlC) {
            show(pc, "^C\r\n");
            return {};
        }
        if (ch == kEsc) {
            // The line is dropped; typing goes on under where it began.
            line.clear();
            show(pc, "\\\r\n" + std::string(static_cast<std::size_t>(start_column), ' '));
        } else if (ch == kBackspace || (ch == 0 && scan == kScanLeft)) {
            if (!line.empty()) {
                line.pop_back();
                show(pc, "\b \b");
            }
        } else if (ch == 0 || ch == 0xE0) {
            if (scan == kScanF3)
                copy_from_last(true);
            else if (scan == kScanF1 || scan == kScanRight)
                copy_from_last(false);
        } else if (ch >= 0x20 && ch != 0x7F) {
            if (line.size() >= kCommandLineLength) {
                pc.beep();
                continue;
            }
            line.push_back(static_cast<char>(ch));
            show(pc, std::string(1, static_cast<char>(ch)));
        }
    }
}

void run_command_prompt(Pc& pc)
{
    CommandInterpreter& shell = pc.command();
    shell.clear_exit();
    std::string last;
    while (!shell.exit_asked()) {
        // Every prompt starts on a line of its own.
        if (pc.video().cursor_column() != 0)
            show(pc, "\r\n");
        show(pc, prompt_text(pc));
        const std::string line = read_command_line(pc, last);
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        last = line;
        shell.run(line);
        // A blank line parts what a command showed from the next prompt.
        if (!shell.exit_asked())
            show(pc, pc.video().cursor_column() != 0 ? "\r\n\r\n" : "\r\n");
    }
    shell.clear_exit();
}

} // namespace pc
