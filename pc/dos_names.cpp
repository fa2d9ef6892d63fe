// 8.3 name rules and wildcard matching.
#include "dos_names.h"

#include "support/cp437.h"

#include <cstring>

namespace pc {

bool is_name_char(unsigned char c)
{
    // This also catches the zero byte, which strchr would otherwise find as the end of its list.
    // Bytes from 128 up pass, so code page 437 letters are allowed. The dot is refused, so callers
    // let it through themselves.
    if (c <= 32 || c == 127)
        return false;
    return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

std::string dos_upper(std::string_view name)
{
    std::string out(name);
    for (auto& c : out) {
        // Only a to z change; accented code page 437 letters keep their case.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

namespace {

bool part_char_ok(unsigned char c, bool wildcards)
{
    return is_name_char(c) || (wildcards && (c == '*' || c == '?'));
}

} // namespace

Result<std::string> cut_to_83(std::string_view component, bool wildcards)
{
    // These two must pass before the split at the dot, which would leave them an empty name and
    // refuse them.
    if (component == "." || component == "..")
        return {std::string(component)};
    auto dot = component.find('.');
    std::string_view name = component.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
    // Refuses ".TXT" and "A.B.C". A dot at the end is fine: "README." becomes "README".
    if (name.empty() || ext.find('.') != std::string_view::npos)
        return {{}, Error::path_not_found};
    for (char c : component) {
        if (c != '.' && !part_char_ok(static_cast<unsigned char>(c), wildcards))
            return {{}, Error::path_not_found};
    }
    // Parts that are too long are cut, not refused: "longfilename.text" becomes "LONGFILE.TEX".
    std::string out = dos_upper(name.substr(0, 8));
    if (!ext.empty())
        out += "." + dos_upper(ext.substr(0, 3));
    return {out};
}

std::optional<std::string> dos_name_of_host(std::string_view host)
{
    auto bytes = support::utf8_to_cp437(host);
    if (!bytes || bytes->empty() || (*bytes)[0] == '.')
        return std::nullopt;
    auto dot = bytes->find('.');
    std::string_view all(*bytes);
    std::string_view name = all.substr(0, dot);
    std::string_view ext = dot == std::string::npos ? std::string_view{} : all.substr(dot + 1);
    // Unlike cut_to_83, a name that does not fit gives nothing, so two long host names cannot be
    // cut to the same DOS name. Lengths are counted after conversion, where an accented letter is
    // one byte.
    if (name.size() > 8 || ext.size() > 3 || (dot != std::string::npos && ext.empty()))
        return std::nullopt;
    for (char c : all) {
        if (c != '.' && !is_name_char(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    if (ext.find('.') != std::string_view::npos)
        return std::nullopt;
    return dos_upper(all);
}

std::string host_name_of_dos(std::string_view dos) { return support::cp437_to_utf8(dos); }

namespace {

void pad_part(std::string& out, std::string_view part, std::size_t width)
{
    std::size_t start = out.size();
    for (char c : part) {
        if (out.size() - start == width)
            break;
        if (c == '*') {
            while (out.size() - start < width)
                out.push_back('?');
            break;
        }
        out.push_back(c);
    }
    while (out.size() - start < width)
        out.push_back(' ');
}

} // namespace

std::string padded_83(std::string_view name)
{
    std::string out;
    // Split at its first dot, either name would have an empty name part, so both are padded whole.
    if (name == "." || name == "..") {
        out = name;
        out.resize(11, ' ');
        return out;
    }
    auto dot = name.find('.');
    // "readme.txt" becomes "README  TXT": 8 and 3 columns without the dot, so names compare column
    // by column.
    pad_part(out, dos_upper(name.substr(0, dot)), 8);
    pad_part(out, dot == std::string_view::npos ? std::string() : dos_upper(name.substr(dot + 1)), 3);
    return out;
}

bool matches_83(std::string_view pattern, std::string_view name)
{
    std::string p = padded_83(pattern);
    std::string n = padded_83(name);
    for (std::size_t i = 0; i < 11; ++i) {
        // A question mark also matches padding, so "A?.TXT" finds "A.TXT" and "*.*" finds
        // "README". A plain "*" has a blank extension and finds only names without one.
        if (p[i] != '?' && p[i] != n[i])
            return false;
    }
    return true;
}

bool has_wildcards(std::string_view name)
{
    return name.find_first_of("*?") != std::string_view::npos;
}

} // namespace pc
