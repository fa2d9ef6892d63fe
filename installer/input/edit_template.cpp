// Template expansion and the per-position check of typed characters.
#include "installer/input/edit_template.h"

#include <charconv>

#include "installer/program/program.h"

namespace installer {

namespace {

// Field lengths are 16-bit numbers: a larger count is not a count.
constexpr int kMaxRepeat = 32767;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string ExpandTemplate(std::string_view field_template)
{
    const std::size_t close = field_template.find(')');
    if (field_template.size() < 4 || field_template.front() != '(' || close == std::string_view::npos ||
        close + 2 != field_template.size())
        return std::string(field_template);
    int count = 0;
    const char* first = field_template.data() + 1;
    const char* last = field_template.data() + close;
    const auto [end, error] = std::from_chars(first, last, count);
    if (error != std::errc {} || end != last || count < 1 || count > kMaxRepeat)
        return std::string(field_template);
    return std::string(static_cast<std::size_t>(count), field_template.back());
}

std::optional<char> accept_character(char rule, char typed)
{
    if (static_cast<unsigned char>(typed) < ' ')
        return std::nullopt;
    if (rule == 'X')
        return typed;
    if (rule == 'U') {
        std::string upper(1, typed);
        UpperCase(upper);
        return upper[0];
    }
    if (is_digit(rule)) {
        if (GetMessage(msg::kDigits).find(typed) != std::string::npos && static_cast<unsigned char>(typed) <= static_cast<unsigned char>(rule))
            return typed;
        return std::nullopt;
    }
    if (rule == 'Y' || rule == 'N') {
        const std::string yes = GetMessage(msg::kYesLetter), no = GetMessage(msg::kNoLetter);
        if (typed == 'Y' || typed == 'N' || (!yes.empty() && typed == yes[0]) || (!no.empty() && typed == no[0]))
            return typed;
    }
    return std::nullopt;
}

} // namespace installer
