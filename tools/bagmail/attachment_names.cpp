// The 8.3 rules: the characters a DOS name may hold, device names, and the
// numbered forms of names already taken.
#include "tools/bagmail/attachment_names.h"

#include <algorithm>
#include <dirent.h>

#include "bag/runtime/temp_files.h"
#include "tools/bagmail/mail_text.h"

namespace bagmail {

namespace {

// Reduces a file name from a message to a DOS name, tests names that should already fit, and finds
// free variants of names in use. dos_name_for cuts off directories, converts to PC bytes and
// filters base and extension through fit(); is_dos_name applies the same character, length and
// device rules as a plain test. NameBook keeps names in capitals, so lookups ignore ASCII case.
// free_form does not reserve its result: the caller must take() it before asking for the next.
constexpr std::size_t kBaseChars = 8;
constexpr std::size_t kExtensionChars = 3;
constexpr std::string_view kMarks = "!#$%&'()-@^_`{}~";
// Compared with the base alone, so CON.TXT is refused like CON.
constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "COM1", "COM2", "COM3", "COM4",
                                         "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                         "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Small letters do not pass, so fit() raises its text to capitals first. Blank and dot are not
// among the marks either.
bool dos_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 128 || kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

// Only ASCII letters change; PC bytes from 128 up stay as they are, whatever the locale.
std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool is_device(std::string_view base)
{
    return std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices);
}

// The characters of a part of a name that a DOS name may hold: capitals,
// blanks and dots dropped, anything else unfit as '_'.
std::string fit(std::string_view part, bool& changed)
{
    std::string out;
    // "my file+1" gives "MYFILE_1" and sets changed. Raising letters to capitals alone does not
    // set it.
    for (char ch : upper(part)) {
        const auto c = static_cast<unsigned char>(ch);
        if (dos_char(c)) {
            out.push_back(ch);
        } else {
            changed = true;
            if (c != ' ' && c != '.')
                out.push_back('_');
        }
    }
    return out;
}

} // namespace

// For "C:\docs\annual report.2024.xlsx" the tail is "annual report.2024.xlsx"; the last dot splits
// it, fit() gives ANNUALREPORT2024 and XLSX, and the cuts leave "ANNUALRE.XLS" with derived set.
DosName dos_name_for(std::string_view host_name, std::string_view fallback)
{
    const auto cut = host_name.find_last_of("/\\:");
    std::string_view tail = cut == std::string_view::npos ? host_name : host_name.substr(cut + 1);
    std::size_t transliterated = 0;
    const std::string pc = utf8_to_pc(tail, transliterated, true);
    bool changed = cut != std::string_view::npos || transliterated > 0;
    // The extension is what follows the last dot; leading dots are no
    // extension's.
    const std::string_view whole = pc;
    // ".profile" becomes PROFILE without an extension. For an empty name or one of dots only,
    // first is npos, so body is empty and the fallback is used.
    const auto first = whole.find_first_not_of('.');
    const std::string_view body = first == std::string_view::npos ? std::string_view() : whole.substr(first);
    changed = changed || first != 0;
    const auto dot = body.rfind('.');
    std::string base = fit(dot == std::string_view::npos ? body : body.substr(0, dot), changed);
    std::string extension = dot == std::string_view::npos ? "" : fit(body.substr(dot + 1), changed);
    // Measured after fit(), so dropped blanks and dots do not count towards the limits.
    if (base.size() > kBaseChars || extension.size() > kExtensionChars)
        changed = true;
    base.resize(std::min(base.size(), kBaseChars));
    extension.resize(std::min(extension.size(), kExtensionChars));
    if (base.empty())
        return {std::string(fallback), true};
    if (is_device(base)) {
        // Shortening to seven leaves room for the mark: AUX.TXT becomes AUX_.TXT.
        base = base.substr(0, kBaseChars - 1) + "_";
        changed = true;
    }
    return {extension.empty() ? base : base + "." + extension, changed};
}

bool is_dos_name(std::string_view name)
{
    // Splitting at the first dot leaves a second one in the extension, where dos_char refuses it.
    const auto dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    const auto fits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return dos_char(static_cast<unsigned char>(c)); });
    };
    return !base.empty() && base.size() <= kBaseChars && extension.size() <= kExtensionChars &&
           (dot == std::string_view::npos || !extension.empty()) && fits(base) && fits(extension) &&
           !is_device(base);
}

bool is_carried_name(std::string_view name)
{
    constexpr std::size_t kMaxName = 19;
    if (name.empty() || name.size() > kMaxName || name == "." || name == ".." || bag::is_temp_name(name))
        return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c > ' ' && c != 127 && std::string_view(":\\/]*").find(ch) == std::string_view::npos;
    });
}

NameBook::NameBook(const std::string& dir)
{
    if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            if (name.size() <= kBaseChars + 1 + kExtensionChars)
                taken_.insert(upper(name));
        }
        ::closedir(d);
    }
}

bool NameBook::taken(std::string_view name) const { return taken_.count(upper(name)) > 0; }

void NameBook::take(std::string_view name) { taken_.insert(upper(name)); }

std::string NameBook::free_form(std::string_view name) const
{
    if (!taken(name))
        return std::string(name);
    const auto dot = name.find('.');
    const std::string base(name.substr(0, dot));
    const std::string extension = dot == std::string_view::npos ? "" : std::string(name.substr(dot));
    // The mark has at most seven characters, "~999999", so at least one of the base's eight places
    // remains. REPORTED.TXT gives REPORT~1.TXT, and from ten on REPOR~10.TXT.
    for (int n = 1; n < 1000000; ++n) {
        const std::string mark = "~" + std::to_string(n);
        const std::string candidate = base.substr(0, kBaseChars - mark.size()) + mark + extension;
        if (!taken(candidate))
            return candidate;
    }
    return std::string(name);
}

} // namespace bagmail
