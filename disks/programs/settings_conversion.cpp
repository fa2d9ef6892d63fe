// Reading the old settings lines, checking the values that have a fixed
// form, and writing them out under their new keys, in one pass over the
// old text (the names seen so far are kept in a set, so a name set twice
// is found however long the file).
#include "disks/programs/settings_conversion.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <vector>

namespace disks {

namespace {

// Turns the old text into the new text in memory, without touching the disk. convert_settings
// takes one line at a time, trims it, puts its name in upper case and looks that up in kKnown,
// whose check function decides whether the value passes. Known values wait in a map and the others
// in a list until the last line is read, so the first refused line returns an error and no text.
struct KnownSetting {
    std::string_view old_name;
    std::string_view new_key;
    bool (*valid)(const std::string& value);
    std::string_view expected;
};

bool any_value(const std::string&) { return true; }

bool serial_port(const std::string& v)
{
    return v.size() == 4 && v.compare(0, 3, "COM") == 0 && v[3] >= '1' && v[3] <= '4';
}

bool line_speed(const std::string& v)
{
    // At most six digits keeps std::stol from overflowing. Leading zeros pass: 000300 counts as
    // 300 and is written out as it stands.
    if (v.empty() || v.size() > 6 || !std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    long speed = std::stol(v);
    return speed >= 300 && speed <= 115200;
}

constexpr std::array<KnownSetting, 5> kKnown{{
    {"USER", "user.name", any_value, ""},
    {"PORT", "line.port", serial_port, "COM1 to COM4"},
    {"SPEED", "line.speed", line_speed, "a line speed from 300 to 115200"},
    {"MAILDIR", "mail.directory", any_value, ""},
    {"EDITOR", "mail.editor", any_value, ""},
}};

std::string trimmed(std::string_view s)
{
    // Lines are cut at the LF alone, so counting CR as a blank is what takes off the rest of a DOS
    // line end.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

enum class Case { upper, lower };

std::string case_changed(std::string s, Case to)
{
    // toupper and tolower are undefined for negative values, hence the unsigned char for bytes
    // above 127.
    std::transform(s.begin(), s.end(), s.begin(), [to](unsigned char c) {
        return static_cast<char>(to == Case::upper ? std::toupper(c) : std::tolower(c));
    });
    return s;
}

} // namespace

ConvertedSettings convert_settings(std::string_view old_text)
{
    if (auto eof = old_text.find('\x1a'); eof != std::string_view::npos)
        old_text = old_text.substr(0, eof);
    std::map<std::string, std::string> known;
    std::vector<std::pair<std::string, std::string>> others;
    std::set<std::string> seen;
    int number = 0;
    std::size_t start = 0;
    while (start < old_text.size()) {
        auto end = old_text.find('\n', start);
        if (end == std::string_view::npos)
            end = old_text.size();
        const std::string_view raw = old_text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines are counted too, so the number in a message is the line's place
        // in the file.
        ++number;
        auto where = "line " + std::to_string(number) + ": ";
        // raw lacks its LF, so 4095 bytes and an LF just fit, while 4096 bytes are refused.
        // Testing before the trimming makes blanks and comments count as well.
        if (raw.size() >= kLongestSettingsLine)
            return {"", where + "longer than " + std::to_string(kLongestSettingsLine) + " bytes"};
        std::string line = trimmed(raw);
        if (line.empty() || line.front() == ';')
            continue;
        // A CR left inside the line after its ending is cut would end a
        // line of the new file in the middle of a value.
        if (line.find('\r') != std::string::npos)
            return {"", where + "a CR inside the line"};
        // The first = splits the line, so USER=a=b gives the value a=b.
        auto eq = line.find('=');
        if (eq == std::string::npos)
            return {"", where + "expected NAME=VALUE"};
        std::string name = case_changed(trimmed(std::string_view(line).substr(0, eq)), Case::upper);
        std::string value = trimmed(std::string_view(line).substr(eq + 1));
        if (name.empty())
            return {"", where + "a setting without a name"};
        // The name is in upper case by now, so user and USER clash; names outside the table are
        // held to this too.
        if (!seen.insert(name).second)
            return {"", where + name + " is set twice"};
        auto k = std::find_if(kKnown.begin(), kKnown.end(), [&](const KnownSetting& s) { return s.old_name == name; });
        if (k == kKnown.end()) {
            others.emplace_back(name, value);
            continue;
        }
        if (!k->valid(case_changed(value, Case::upper)))
            return {"", where + name + " must be " + std::string(k->expected)};
        // A checked value is kept in the upper case that passed, so com2 becomes COM2; free text
        // keeps its case.
        known[name] = k->valid == any_value ? value : case_changed(value, Case::upper);
    }
    std::string out = "# mail settings 2\r\n";
    // The map is sorted by old name, so the table is walked instead to give the new file its
    // order.
    for (const auto& k : kKnown) {
        if (auto it = known.find(std::string(k.old_name)); it != known.end())
            out += std::string(k.new_key) + " = " + it->second + "\r\n";
    }
    for (const auto& [name, value] : others)
        out += "other." + case_changed(name, Case::lower) + " = " + value + "\r\n";
    return {out, ""};
}

} // namespace disks
