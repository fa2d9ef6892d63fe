// The diskette hint, the title, the notice of a terminal that is too
// small, and the resize request.
#include "pc/frontend/terminal_texts.h"

#include "pc/bios/video.h"
#include "pc/dos/drives.h"

#include <cstdint>
#include <sstream>
#include <string_view>

namespace pc {

namespace {

constexpr const char* kChangeHint = "Ctrl-F4 changes diskettes";

// The length of the UTF-8 sequence at the start of `s` when it is a
// well-formed one for a printable character (no C0 or C1 control, no
// DEL), else 0.
std::size_t printable_sequence(std::string_view s)
{
    auto b = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    const std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (n == 0 || s.size() < n)
        return 0;
    std::uint32_t cp = lead & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    bool ok = cp >= least[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && !(cp >= 0x80 && cp < 0xA0);
    return ok ? n : 0;
}

// A folder's name as the terminal may show it: what is not a printable
// character in UTF-8 (a control that the terminal would take as a command)
// becomes "?".
std::string printable(std::string_view name)
{
    std::string out;
    while (!name.empty()) {
        std::size_t n = printable_sequence(name);
        out += n ? name.substr(0, n) : "?";
        name.remove_prefix(n ? n : 1);
    }
    return out;
}

// "disk1 (1 of 3)" or "no disk".
std::string contents(const Drive& d)
{
    if (!d.ready())
        return "no disk";
    return printable(d.host_root().filename().string()) + " (" + std::to_string(d.inserted + 1) + " of " +
           std::to_string(d.disks.size()) + ")";
}

// `text` broken into lines of at most `width` characters at blanks (a
// word longer than the width is cut).
std::vector<std::string> wrapped(const std::string& text, std::size_t width)
{
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        while (line.size() > width) {
            lines.push_back(line.substr(0, width));
            line.erase(0, width);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

std::string diskette_hint(const Drives& drives)
{
    std::string text;
    for (const Drive& d : drives.all()) {
        if (d.diskette)
            text += std::string(1, d.letter) + ": " + contents(d) + "   ";
    }
    return text.empty() ? text : text + kChangeHint;
}

std::string terminal_title(const std::string& program, const Drives& drives)
{
    std::string hint = diskette_hint(drives);
    return hint.empty() ? program : program + " - " + hint;
}

std::vector<std::string> too_small_notice(int columns, int rows, bool under_tmux)
{
    std::vector<std::string> paragraphs = {
        "The terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
            "; this program needs at least " + std::to_string(kScreenColumns) + " columns and " +
            std::to_string(kScreenRows) + " rows.",
        under_tmux ? "Make the tmux window larger: enlarge the terminal that tmux runs in, or zoom this pane "
                     "(Ctrl-B z)."
                   : "Make the window larger: drag its edge, maximise it, or choose a smaller font.",
        "The program goes on by itself once the terminal is large enough; until then the keys you type "
        "do not reach it. Ctrl-C ends it.",
    };
    std::vector<std::string> lines;
    const auto width = static_cast<std::size_t>(columns > 0 ? columns : 1);
    for (const auto& p : paragraphs) {
        if (!lines.empty())
            lines.emplace_back();
        for (auto& l : wrapped(p, width))
            lines.push_back(std::move(l));
    }
    if (rows > 0 && lines.size() > static_cast<std::size_t>(rows))
        lines.resize(static_cast<std::size_t>(rows));
    return lines;
}

std::string resize_request(int rows, int columns)
{
    return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

} // namespace pc
