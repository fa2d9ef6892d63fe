// Parsing of the installation list's colour line.
#include "installer/dialogue/colour_line.h"

#include <cmath>
#include <cstddef>

namespace installer {

namespace {

// ColourDigits indexes its digit table with these values and makes no check of its own, so this
// bound must stay within that table's sixteen digits.
constexpr int kHighestColour = 15;

// A decimal number at the start of `text`, read as far as it goes.
double leading_number(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    double sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    double value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        value = value * 10 + (text[i++] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        // The scale shrinks tenfold per digit, so ".25" adds 2 * 0.1 and then 5 * 0.01.
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    return sign * value;
}

// Where the brackets of `letter`'s spec begin: just past the "(".
std::optional<std::size_t> spec_start(std::string_view line, char letter)
{
    // In "COLOUR C (1" the first C is followed by O, so the search resumes one character later and
    // stops at the second.
    for (std::size_t at = line.find(letter); at != std::string_view::npos; at = line.find(letter, at + 1)) {
        std::size_t i = at + 1;
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i < line.size() && line[i] == '(')
            return i + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<ColourSpec> ParseColourSpec(std::string_view line, char letter)
{
    const std::optional<std::size_t> start = spec_start(line, letter);
    if (!start)
        return std::nullopt;
    const std::size_t end = line.find(')', *start);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view inside = line.substr(*start, end - *start);

    ColourSpec spec {};
    for (std::size_t n = 0; n < spec.size(); ++n) {
        const std::size_t comma = inside.find(',');
        const bool last = n + 1 == spec.size();
        // Every number but the last needs a comma after it, and the last must have none: "1,2,3,4"
        // fails at n = 3, six numbers at n = 4.
        if (last != (comma == std::string_view::npos))
            return std::nullopt; // fewer or more than five numbers
        // Rounding comes before the range check, so 15.4 passes as 15 while 15.6 becomes 16 and is
        // refused. In the default rounding mode halves go to the even neighbour, 2.5 to 2.
        const long value = std::lrint(leading_number(inside.substr(0, comma)));
        if (value < 0 || value > kHighestColour)
            return std::nullopt;
        spec[n] = static_cast<int>(value);
        if (!last)
            inside.remove_prefix(comma + 1);
    }
    return spec;
}

std::string ColourDigits(const ColourSpec& spec)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    // The values 0, 7, 1, 15, 8 give "071F8".
    for (int value : spec)
        digits.push_back(kHex[value]);
    return digits;
}

} // namespace installer
