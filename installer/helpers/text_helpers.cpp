// Trimming, national upper case, path names, delimited fields and bit
// strings.
#include "installer/helpers/text_helpers.h"

#include <array>
#include <cstddef>

namespace installer {

namespace {

bool is_blank_or_control(char c) { return static_cast<unsigned char>(c) <= 32; }

// Whether `pattern` matches `text` at `pos`, a '?' in the pattern matching any
// character.
bool matches_at(std::string_view text, std::size_t pos, std::string_view pattern)
{
    if (text.size() - pos < pattern.size())
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != text[pos + i])
            return false;
    return true;
}

} // namespace

void TrimText(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && is_blank_or_control(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && is_blank_or_control(text[begin]))
        ++begin;
    text = text.substr(begin, end - begin);
}

void upper_case_by_pairs(std::string& text, std::string_view pairs)
{
    // What each character becomes, taken from the table in its order so
    // that a later pair for the same character overrides an earlier one; a
    // lone character at the very end of the table has no partner and stays
    // as it is. One look per character of the text, so that a long table
    // (the message file's, which a damaged disk may make huge) costs no
    // more than reading it once.
    constexpr int kNoPartner = -1;
    std::array<int, 256> partner;
    partner.fill(kNoPartner);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        const auto lower = static_cast<unsigned char>(pairs[i]);
        partner[lower] = i + 1 < pairs.size() ? static_cast<unsigned char>(pairs[i + 1]) : lower;
    }
    for (char& c : text) {
        const int to = partner[static_cast<unsigned char>(c)];
        if (to != kNoPartner)
            c = static_cast<char>(to);
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

std::string PathName(std::string_view path)
{
    path = path.substr(0, path.find(' '));
    std::size_t cut = path.find_last_of(":\\/]");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string GetField(std::string_view text, std::string_view delimiter, int n)
{
    if (text.empty() || n < 1)
        return std::string(kNoField);
    if (delimiter.empty())
        return n == 1 ? std::string(text) : std::string(kNoField);
    char sep = delimiter.front();
    std::size_t begin = 0;
    for (int i = 1; i < n; ++i) {
        std::size_t next = text.find(sep, begin);
        if (next == std::string_view::npos)
            return std::string(kNoField);
        begin = next + 1;
    }
    std::size_t end = text.find(sep, begin);
    return std::string(text.substr(begin, end == std::string_view::npos ? end : end - begin));
}

int CountFields(std::string_view text, std::string_view delimiter)
{
    int occurrences = 0;
    if (!delimiter.empty()) {
        for (std::size_t pos = 0; pos + delimiter.size() <= text.size();) {
            if (matches_at(text, pos, delimiter)) {
                ++occurrences;
                pos += delimiter.size();
            } else {
                ++pos;
            }
        }
    }
    int count = occurrences + 1;
    if (occurrences > 0 && text.substr(0, 1) == delimiter)
        --count;
    return count;
}

int BitFlag(std::string& bits, int n, BitOp op)
{
    if (n < 1 || static_cast<std::size_t>(n - 1) / 8 >= bits.size())
        return 0;
    char& byte = bits[static_cast<std::size_t>(n - 1) / 8];
    const unsigned mask = 0x80u >> ((n - 1) % 8);
    const auto value = static_cast<unsigned char>(byte);
    switch (op) {
    case BitOp::set:
        byte = static_cast<char>(value | mask);
        return 0;
    case BitOp::clear:
        byte = static_cast<char>(value & ~mask);
        return 0;
    case BitOp::test:
        return (value & mask) != 0 ? 1 : 0;
    }
    return 0;
}

} // namespace installer
