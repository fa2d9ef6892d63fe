// Parsing of the environment settings into a Config.
#include "pc/machine/settings.h"

#include "pc/machine/clock.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace pc {

namespace {

// Turns the INSTALLER_ variables into one Config: read_settings starts from the defaults and walks
// kSettings in table order, handing the value of each variable that is set to its parser. A parser
// fills in its own fields or throws SettingsError, so the first bad value ends the reading.
// Splitting, trimming and the checks of numbers, versions and drive letters are shared helpers.
// The drive map has to be read first, because it picks the start drive and the start path is
// checked against it. Splitting keeps empty parts, even a last one: "a;" gives "a" and "", while
// empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        out.push_back(part);
    if (!text.empty() && text.back() == sep)
        out.emplace_back();
    return out;
}

std::string trim(const std::string& s)
{
    auto b = s.find_first_not_of(" \t");
    auto e = s.find_last_not_of(" \t");
    // Only spaces and tabs are stripped. Text made of nothing else gives an empty string, and `e`
    // is used only when `b` was found.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Reads a whole decimal number within lo and hi, both included, or throws with the setting's name
// in the message.
long number(const std::string& name, const std::string& text, long lo, long hi)
{
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test: strtol gives 0 for it and leaves `end` at the terminator,
    // which would pass wherever 0 is in range. A character left over, as in "12x", stops `end`
    // short of the terminator.
    if (text.empty() || *end != '\0' || v < lo || v > hi)
        throw SettingsError(name + ": \"" + text + "\" is not a number from " + std::to_string(lo) +
                            " to " + std::to_string(hi));
    return v;
}

// "3.30" as major 3, minor 30; "2.26" likewise.
std::pair<int, int> version(const std::string& name, const std::string& text)
{
    auto dot = text.find('.');
    if (dot == std::string::npos)
        return {static_cast<int>(number(name, text, 0, 99)), 0};
    // The minor part is read as a whole number, not as a decimal fraction: "3.3" gives minor 3 and
    // "3.30" gives minor 30. A dot with nothing on one side throws, since number() takes no empty
    // text.
    return {static_cast<int>(number(name, text.substr(0, dot), 0, 99)),
            static_cast<int>(number(name, text.substr(dot + 1), 0, 99))};
}

// Gives the letter in upper case, so that callers can compare letters directly.
char drive_letter(const std::string& name, const std::string& text)
{
    if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0])))
        throw SettingsError(name + ": \"" + text + "\" is not a drive letter");
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

} // namespace

// Reads "A=disk1|disk2;C=folder" into one DriveSpec per drive, in the order given. The result is
// never empty, which start_on_first_drive relies on when it takes the front element.
std::vector<DriveSpec> parse_drive_map(const std::string& text)
{
    const std::string name = "INSTALLER_DRIVES";
    std::vector<DriveSpec> out;
    for (const auto& raw : split(text, ';')) {
        std::string item = trim(raw);
        // Lets a trailing or doubled semicolon pass.
        if (item.empty())
            continue;
        // The first equals sign divides the item, so a folder name may hold further ones.
        auto eq = item.find('=');
        if (eq == std::string::npos)
            throw SettingsError(name + ": \"" + item + "\" should be LETTER=folder");
        DriveSpec spec;
        spec.letter = drive_letter(name, trim(item.substr(0, eq)));
        // The letters are in upper case by now, so "c=" after "C=" counts as a repeat.
        for (const auto& d : out) {
            if (d.letter == spec.letter)
                throw SettingsError(name + ": drive " + std::string(1, spec.letter) + ": is given twice");
        }
        std::string folders = item.substr(eq + 1);
        bool diskette = spec.letter == 'A' || spec.letter == 'B';
        auto list = split(folders, '|');
        if (!diskette && list.size() != 1)
            throw SettingsError(name + ": only A: and B: take a list of disk folders");
        for (const auto& f : list) {
            std::string folder = trim(f);
            if (folder.empty()) {
                // An empty place in a diskette list is dropped and the folders after it move up:
                // "A=d1||d2" gives two disks.
                if (diskette)
                    continue;
                throw SettingsError(name + ": drive " + std::string(1, spec.letter) + ": has no folder");
            }
            // With an error code is_directory does not throw, so a missing or unreadable folder
            // ends in the SettingsError below like other bad values.
            std::error_code ec;
            if (!std::filesystem::is_directory(folder, ec))
                throw SettingsError(name + ": \"" + folder + "\" is not a directory");
            auto path = std::filesystem::absolute(folder).lexically_normal();
            // A trailing slash leaves an empty last component after normalising. Taking the parent
            // turns "/disks/one/" into "/disks/one", so that filename() gives "one".
            if (path.filename().empty())
                path = path.parent_path();
            spec.folders.push_back(path);
        }
        out.push_back(std::move(spec));
    }
    if (out.empty())
        throw SettingsError(name + ": no drive is mapped");
    return out;
}

namespace {

// Without a start path the program starts from C:, or from the first
// mapped drive when there is no C:.
void start_on_first_drive(Config& c)
{
    char first = c.drives.front().letter;
    // Once C: is seen it stays chosen, whatever drives follow it.
    for (const auto& d : c.drives)
        first = d.letter == 'C' ? 'C' : first;
    // Replaces only the letter, so `start` must already hold a path; read_settings fills it before
    // it walks the table.
    c.start[0] = first;
}

void set_drives(Config& c, const std::string& v)
{
    c.drives = parse_drive_map(v);
    start_on_first_drive(c);
}

// With no map given, the host's current directory becomes drive C:. It goes through
// parse_drive_map and so meets the same checks.
void default_drives(Config& c)
{
    c.drives = parse_drive_map("C=" + std::filesystem::current_path().string());
    start_on_first_drive(c);
}

// Takes a path with drive letter and root, with either kind of slash. The length test comes first
// because the others index up to s[2]. The path replaces the default built from the program's
// name.
void set_start(Config& c, const std::string& s)
{
    if (s.size() < 3 || s[1] != ':' || (s[2] != '\\' && s[2] != '/'))
        throw SettingsError("INSTALLER_START: \"" + s + "\" should be a full DOS path such as A:\\INSTALL.EXE");
    char letter = drive_letter("INSTALLER_START", s.substr(0, 1));
    bool mapped = false;
    for (const auto& d : c.drives)
        mapped = mapped || d.letter == letter;
    // Checks against the drives already in the Config, which is why the drive map precedes the
    // start path in kSettings.
    if (!mapped)
        throw SettingsError("INSTALLER_START: drive " + std::string(1, letter) + ": is not mapped");
    c.start = s;
    // Stores the letter in upper case; the rest of the path stays as typed.
    c.start[0] = letter;
}

void set_script(Config& c, const std::string& v) { c.script = v; }
void set_transcript(Config& c, const std::string& v) { c.transcript = v; }
void set_time_limit(Config& c, const std::string& v)
{
    c.time_limit_s = static_cast<int>(number("INSTALLER_TIME_LIMIT", v, 1, 86400));
}
void set_esc_delay(Config& c, const std::string& v)
{
    c.esc_delay_ms = static_cast<int>(number("INSTALLER_ESC_DELAY", v, 0, 5000));
}

void set_dos(Config& c, const std::string& v)
{
    // Both parts are at most 99, so they fit the byte fields.
    auto [major, minor] = version("INSTALLER_SIM_DOS", v);
    c.dos_major = static_cast<std::uint8_t>(major);
    c.dos_minor = static_cast<std::uint8_t>(minor);
}

void set_video(Config& c, const std::string& v)
{
    static const std::pair<const char*, Display> kNames[] = {
        {"colour", Display::colour}, {"color", Display::colour}, {"vga", Display::colour},
        {"cga", Display::cga},       {"mono", Display::mono},    {"ega-mono", Display::ega_mono},
    };
    for (const auto& [name, display] : kNames) {
        if (v == name) {
            c.display = display;
            return;
        }
    }
    throw SettingsError("INSTALLER_SIM_VIDEO: \"" + v + "\" is none of colour, cga, mono, ega-mono");
}

// Takes KIND or KIND:VERSION. An empty value means none, and without a version the Config's
// default version stays.
void set_multitasker(Config& c, const std::string& v)
{
    auto parts = split(v, ':');
    // An empty value splits into no parts, so parts[0] may not be read unchecked.
    std::string kind = parts.empty() ? "" : parts[0];
    if (kind == "none" || kind.empty())
        c.multitasker = MultitaskerKind::none;
    else if (kind == "topview")
        c.multitasker = MultitaskerKind::topview;
    else if (kind == "desqview")
        c.multitasker = MultitaskerKind::desqview;
    else
        throw SettingsError("INSTALLER_SIM_MULTITASKER: \"" + v + "\" is none of none, topview, desqview");
    if (parts.size() > 1) {
        auto [major, minor] = version("INSTALLER_SIM_MULTITASKER", parts[1]);
        // Major goes into the high byte and minor into the low byte: "2.26" gives 021Ah.
        c.multitasker_version = static_cast<std::uint16_t>((major << 8) | minor);
    }
}

void set_mouse(Config& c, const std::string& v)
{
    c.mouse_buttons = static_cast<int>(number("INSTALLER_SIM_MOUSE", v, 0, 3));
    // The range 0 to 3 lets 1 through, so it is refused here.
    if (c.mouse_buttons == 1)
        throw SettingsError("INSTALLER_SIM_MOUSE: a mouse has 0 (none), 2 or 3 buttons");
}

void set_ems(Config& c, const std::string& v)
{
    // Leaves the Config's own EMS defaults untouched.
    if (v == "none")
        return;
    auto parts = split(v, ',');
    if (parts.size() < 3 || parts.size() > 4)
        throw SettingsError("INSTALLER_SIM_EMS: \"" + v + "\" should be VERSION,TOTAL,FREE[,STATUS]");
    auto [major, minor] = version("INSTALLER_SIM_EMS", parts[0]);
    c.ems.present = true;
    // One hexadecimal digit for each part: "4.0" gives 40h.
    c.ems.version = static_cast<std::uint8_t>((major << 4) | (minor % 10));
    c.ems.total_pages = static_cast<std::uint16_t>(number("INSTALLER_SIM_EMS", parts[1], 0, 65535));
    // The total just read is the upper bound, so the total must be parsed first and free pages
    // cannot exceed it.
    c.ems.free_pages = static_cast<std::uint16_t>(number("INSTALLER_SIM_EMS", parts[2], 0, c.ems.total_pages));
    if (parts.size() == 4)
        c.ems.status = static_cast<std::uint8_t>(std::strtol(parts[3].c_str(), nullptr, 16));
}

void set_clock(Config& c, const std::string& v)
{
    DateTime t;
    char extra = 0;
    // The last %c matches only when something follows the seconds, even a blank. A count of 6
    // therefore means that all the fields were read and nothing came after them.
    int n = std::sscanf(v.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                        &t.second, &extra);
    if (n != 6 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
        t.second > 59 || t.year < 1980)
        throw SettingsError("INSTALLER_SIM_CLOCK: \"" + v + "\" should be YYYY-MM-DD HH:MM:SS");
    c.clock_start = civil_seconds(t);
}

void set_speed(Config& c, const std::string& v)
{
    char* end = nullptr;
    double s = std::strtod(v.c_str(), &end);
    // Written as a negated range so that "nan", which strtod accepts, is refused too: every
    // comparison with it is false.
    if (v.empty() || *end != '\0' || !(s > 0 && s <= 1000))
        throw SettingsError("INSTALLER_SIM_SPEED: \"" + v + "\" is not a factor above 0 and at most 1000");
    c.speed = s;
}

void set_country(Config& c, const std::string& v)
{
    auto parts = split(v, ',');
    // The separators are one character each and cannot be commas, because a comma would add parts
    // and fail the count. "0,/,:,24" passes.
    if (parts.size() != 4 || parts[1].size() != 1 || parts[2].size() != 1 || (parts[3] != "12" && parts[3] != "24"))
        throw SettingsError("INSTALLER_SIM_COUNTRY: \"" + v + "\" should be FORMAT,DATESEP,TIMESEP,12|24");
    c.country.date_format = static_cast<std::uint16_t>(number("INSTALLER_SIM_COUNTRY", parts[0], 0, 2));
    c.country.date_separator = parts[1][0];
    c.country.time_separator = parts[2][0];
    c.country.clock_24h = parts[3] == "24";
}

// Free space per drive, "C=820000;D=1600c": bytes, or 512-byte clusters
// with a "c" after the number.
void set_free(Config& c, const std::string& v)
{
    const std::string name = "INSTALLER_SIM_FREE";
    constexpr long kMaxBytes = 2147483647;
    for (const auto& raw : split(v, ';')) {
        std::string item = trim(raw);
        if (item.empty())
            continue;
        auto eq = item.find('=');
        if (eq == std::string::npos)
            throw SettingsError(name + ": \"" + item + "\" should be LETTER=BYTES or LETTER=CLUSTERSc");
        char letter = drive_letter(name, trim(item.substr(0, eq)));
        std::string figure = trim(item.substr(eq + 1));
        // A "c" in either case marks clusters and is removed before the number is read. "1600c"
        // becomes 1600 * 512 = 819200 bytes.
        bool clusters = !figure.empty() && (figure.back() == 'c' || figure.back() == 'C');
        if (clusters) {
            figure.pop_back();
            // The bound is divided by 512 so that the product stays within kMaxBytes: at most
            // 4194303 clusters, or 2147483136 bytes.
            c.free_space[letter] = static_cast<std::uint64_t>(number(name, figure, 0, kMaxBytes / 512)) * 512;
        } else {
            c.free_space[letter] = static_cast<std::uint64_t>(number(name, figure, 0, kMaxBytes));
        }
    }
}

// Takes drive letters run together or parted by blanks, commas or semicolons: "CD" and "c, d" mean
// the same. Another character, a colon included, throws. The letters are not compared with the
// drive map.
void set_read_only(Config& c, const std::string& v)
{
    for (char ch : v) {
        if (ch == ' ' || ch == ',' || ch == ';')
            continue;
        c.read_only.insert(drive_letter("INSTALLER_SIM_READONLY", std::string(1, ch)));
    }
}

// One row of the table: a variable's name, its parser, and what to do when it is not set. A null
// `unset` leaves the Config as it is.
struct Setting {
    const char* name;
    void (*parse)(Config&, const std::string&);
    void (*unset)(Config&) = nullptr; // what an unset variable means, when not the Config's default
};

// In this order: the start path is checked against the drive map.
constexpr Setting kSettings[] = {
    {"INSTALLER_DRIVES", set_drives, default_drives},
    {"INSTALLER_START", set_start},
    {"INSTALLER_SCRIPT", set_script},
    {"INSTALLER_TRANSCRIPT", set_transcript},
    {"INSTALLER_TIME_LIMIT", set_time_limit},
    {"INSTALLER_ESC_DELAY", set_esc_delay},
    {"INSTALLER_SIM_DOS", set_dos},
    {"INSTALLER_SIM_VIDEO", set_video},
    {"INSTALLER_SIM_MULTITASKER", set_multitasker},
    {"INSTALLER_SIM_MOUSE", set_mouse},
    {"INSTALLER_SIM_EMS", set_ems},
    {"INSTALLER_SIM_CLOCK", set_clock},
    {"INSTALLER_SIM_SPEED", set_speed},
    {"INSTALLER_SIM_COUNTRY", set_country},
    {"INSTALLER_SIM_FREE", set_free},
    {"INSTALLER_SIM_READONLY", set_read_only},
};

} // namespace

// Gives the names in the order of the table, so a new row shows up here by itself.
std::vector<std::string> setting_names()
{
    std::vector<std::string> out;
    for (const auto& s : kSettings)
        out.emplace_back(s.name);
    return out;
}

// The lookup is passed in, so settings can come from somewhere other than the process environment.
// It must return null for a variable that is not set.
Config read_settings(const std::string& program, const std::function<const char*(const char*)>& getenv)
{
    Config c;
    std::string upper;
    for (char ch : program)
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    // Cut to the eight characters of a DOS file name: "installer" gives C:\INSTALLE.EXE. The drive
    // map may still change the letter, and a start path setting replaces the whole.
    c.start = "C:\\" + upper.substr(0, 8) + ".EXE";
    for (const auto& s : kSettings) {
        // A variable set to empty text still counts as set and goes to its parser, which may
        // refuse it. The value is copied into a string for the parser before the next lookup.
        if (const char* v = getenv(s.name))
            s.parse(c, v);
        else if (s.unset)
            s.unset(c);
    }
    return c;
}

Config read_settings(const std::string& program)
{
    return read_settings(program, [](const char* n) { return std::getenv(n); });
}

} // namespace pc
