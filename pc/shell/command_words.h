// Small text helpers that the command interpreter, its built-in commands
// and the batch file runner share.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace pc {

inline std::string lower_text(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline std::string_view trim_front(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    return s;
}

// Takes the next blank-separated word off the front of `s`.
inline std::string next_word(std::string_view& s)
{
    s = trim_front(s);
    std::size_t n = 0;
    while (n < s.size() && !is_blank(s[n]))
        ++n;
    std::string word(s.substr(0, n));
    s.remove_prefix(n);
    return word;
}

// The directory part of a DOS path, with its separator: "A:\X\" of
// "A:\X\*.ARC", "" of "*.TXT".
inline std::string dos_dir_part(const std::string& path)
{
    auto cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

inline bool is_drive_word(const std::string& w)
{
    return w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0]));
}

inline bool is_nul_device(const std::string& dos_path) { return lower_text(dos_path) == "nul"; }

} // namespace pc
