// The dir command: the entries of a directory (or those a pattern
// matches) with their sizes, dates and times, the number of files and
// their bytes, and the free space of the drive, laid out as DOS lists them
// and dated in the country's format.
#include "pc/shell/command_builtins.h"

#include "pc/shell/command.h"
#include "pc/shell/command_words.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

#include <cctype>
#include <cstdio>

namespace pc {

namespace {

// "MM-DD-YY" (or the country's order and separator) of a DOS date.
std::string date_text(const Country& country, std::uint16_t date)
{
    const int year = (1980 + (date >> 9)) % 100, month = (date >> 5) & 15, day = date & 31;
    int first = month, second = day, third = year;
    if (country.date_format == 1) {
        first = day;
        second = month;
    } else if (country.date_format == 2) {
        first = year;
        third = day;
    }
    char text[16];
    const char s = country.date_separator;
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", first, s, second, s, third);
    return text;
}

// " 5:07p" on a 12-hour clock, " 17:07" on a 24-hour one.
std::string time_text(const Country& country, std::uint16_t time)
{
    int hour = time >> 11;
    const int minute = (time >> 5) & 63;
    char text[16];
    if (country.clock_24h) {
        std::snprintf(text, sizeof text, "%2d%c%02d", hour, country.time_separator, minute);
    } else {
        const char half = hour < 12 ? 'a' : 'p';
        hour = hour % 12 == 0 ? 12 : hour % 12;
        std::snprintf(text, sizeof text, "%2d%c%02d%c", hour, country.time_separator, minute, half);
    }
    return text;
}

// One line of the listing: the name and extension in their columns, the
// size or <DIR>, the date and the time.
std::string entry_line(const Country& country, const FindData& f)
{
    const auto dot = f.name.find('.');
    const std::string base = f.name.substr(0, dot);
    const std::string extension = dot == std::string::npos || f.name == "." || f.name == ".." ? "" : f.name.substr(dot + 1);
    const std::string shown_base = f.name == "." || f.name == ".." ? f.name : base;
    char size[16];
    if (f.attributes & attr::kDirectory)
        std::snprintf(size, sizeof size, "%-9s", "<DIR>");
    else
        std::snprintf(size, sizeof size, "%9u", static_cast<unsigned>(f.size));
    char line[80];
    std::snprintf(line, sizeof line, "%-8s %-3s %s %s  %s", shown_base.c_str(), extension.c_str(), size,
                  date_text(country, f.stamp.date).c_str(), time_text(country, f.stamp.time).c_str());
    return line;
}

// What "dir" with `given` lists: the pattern, and the directory to name
// in the heading ("C:\MAIL").
struct Listing {
    std::string pattern;
    std::string directory; // empty when the pattern leads nowhere
    Error error = Error::none;
};

// The message for a listing that cannot be made.
std::string refusal(const Listing& what, const std::string& given)
{
    if (what.error == Error::drive_not_ready) {
        const char drive = is_drive_word(given) ? given[0] : what.directory.empty() ? '?' : what.directory[0];
        return std::string("Not ready reading drive ") +
               static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    }
    return what.error == Error::path_not_found || what.directory.empty() ? "Invalid directory" : "File not found";
}

Listing listing_of(CommandInterpreter& shell, std::string given)
{
    Dos& dos = shell.pc().dos();
    if (given.empty())
        given = ".";
    if (is_drive_word(given) && given.size() == 2)
        given += ".";
    const auto attrs = dos.attributes(given);
    const bool directory = given == "." || given == ".." || given.back() == '\\' ||
                           (attrs.ok() && (attrs.value & attr::kDirectory));
    Listing out;
    out.pattern = directory ? given + (given.back() == '\\' ? "*.*" : "\\*.*") : given;
    // The heading names the directory the pattern's entries are in.
    const auto where = shell.pc().drives().locate(out.pattern, true);
    if (where.ok()) {
        out.directory = std::string(1, where.value.drive->letter) + ":\\";
        for (std::size_t i = 0; i < where.value.dirs.size(); ++i)
            out.directory += (i == 0 ? "" : "\\") + where.value.dirs[i];
    } else {
        out.error = where.error;
    }
    return out;
}

} // namespace

int builtin_dir(BuiltinCall& call)
{
    CommandInterpreter& shell = call.shell;
    Dos& dos = shell.pc().dos();
    const std::string given = call.args.empty() ? std::string() : call.args[0];
    if (is_drive_word(given) && !shell.pc().drives().find(given[0])) {
        shell.say("Invalid drive specification");
        return 1;
    }
    Listing what = listing_of(shell, given);
    if (what.directory.empty()) {
        shell.say(refusal(what, given));
        return 1;
    }
    const Country& country = shell.pc().config().country;
    shell.say("");
    shell.say(std::string(" Volume in drive ") + what.directory[0] + " has no label");
    shell.say(" Directory of " + what.directory);
    shell.say("");
    FindState state;
    auto found = dos.find_first(what.pattern, attr::kDirectory, state);
    if (!found.ok()) {
        what.error = found.error;
        shell.say(refusal(what, given));
        return 1;
    }
    std::uint32_t files = 0, bytes = 0;
    for (; found.ok(); found = dos.find_next(state)) {
        shell.say(entry_line(country, found.value));
        ++files;
        bytes += found.value.attributes & attr::kDirectory ? 0 : found.value.size;
    }
    char line[80];
    std::snprintf(line, sizeof line, "%9u file(s) %14u bytes", static_cast<unsigned>(files), static_cast<unsigned>(bytes));
    shell.say(line);
    const std::uint8_t drive = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(what.directory[0])) - 'A' + 1);
    if (const auto space = dos.free_space(drive); space.ok()) {
        std::snprintf(line, sizeof line, "%24u bytes free", static_cast<unsigned>(space.value.free_bytes()));
        shell.say(line);
    }
    return 0;
}

} // namespace pc
