// The field table of the common data block and the put and get rules.
#include "installer/shared/common_data.h"

#include <algorithm>

#include "installer/helpers/text_helpers.h"

namespace installer {

namespace {

enum class Kind { text, number };

// How a get hands a text field back.
enum class GetRule { trimmed, as_stored, before_three_blanks };

struct Field {
    int number;
    Kind kind;
    std::size_t position;
    std::size_t length;
    GetRule rule = GetRule::trimmed;
};

constexpr Field kFields[] = {
    {1, Kind::text, 1, 2},          // language code of the message file name
    {5, Kind::text, 25, 12},        // today's date for the header line
    {7, Kind::text, 43, 40},        // notice in the header line instead of the clock
    {8, Kind::text, 83, 40},
    {10, Kind::text, 187, 20},
    {11, Kind::text, 207, 12},
    {12, Kind::text, 219, 12},
    {13, Kind::text, 231, 256},
    {14, Kind::text, 487, 256},
    {15, Kind::text, 743, 70, GetRule::as_stored},
    {16, Kind::text, 813, 512, GetRule::before_three_blanks},
    {17, Kind::text, 1325, 80},     // watch text of the line monitor
    {18, Kind::number, 1406, 2},    // time separator of the country settings
    {19, Kind::number, 1408, 2},
    {21, Kind::number, 1412, 2},
    {22, Kind::number, 1414, 2},    // line monitor on
    {26, Kind::number, 1422, 2},
    {32, Kind::number, 1434, 2},
    {33, Kind::number, 1436, 2},    // 24-hour clock
    {34, Kind::number, 1438, 2},
    {40, Kind::number, 1450, 2},
    {41, Kind::number, 1452, 2},
    {42, Kind::number, 1454, 2},
    {43, Kind::number, 1456, 2},    // a pick list runs
    {44, Kind::number, 1458, 2},
    {45, Kind::number, 1460, 2},
    {46, Kind::number, 1462, 2},    // mask of the open box handles
    {47, Kind::number, 1464, 2},
    {48, Kind::number, 1466, 2},
    {49, Kind::number, 1468, 2},
    {50, Kind::number, 1470, 2},
    {51, Kind::number, 1472, 2},
    {52, Kind::number, 1474, 2},
    {53, Kind::number, 1476, 2},
    {54, Kind::number, 1478, 2},
    {56, Kind::text, 1482, 64},
    {60, Kind::text, 1613, 20},     // national Alt-key scan codes
    {61, Kind::text, 1633, 20},     // standard Alt-key scan codes
    {62, Kind::text, 1653, 50},
};

constexpr int kFirstString = 200;
constexpr int kLastString = 202;

const Field* find_field(int number, Kind kind)
{
    const auto* it = std::find_if(std::begin(kFields), std::end(kFields),
                                  [number](const Field& f) { return f.number == number; });
    return it != std::end(kFields) && it->kind == kind ? it : nullptr;
}

bool is_string_field(int number) { return number >= kFirstString && number <= kLastString; }

} // namespace

bool CommonData::put_text(int field, std::string_view text)
{
    if (is_string_field(field)) {
        strings_[static_cast<std::size_t>(field - kFirstString)] = std::string(text);
        return true;
    }
    const Field* f = find_field(field, Kind::text);
    if (f == nullptr)
        return false;
    auto out = block_.begin() + static_cast<std::ptrdiff_t>(f->position);
    std::fill_n(out, f->length, static_cast<std::uint8_t>(' '));
    std::copy_n(text.begin(), std::min(f->length, text.size()), out);
    return true;
}

bool CommonData::put_number(int field, std::int16_t number)
{
    const Field* f = find_field(field, Kind::number);
    if (f == nullptr)
        return false;
    const auto value = static_cast<std::uint16_t>(number);
    block_[f->position] = static_cast<std::uint8_t>(value & 0xFF);
    block_[f->position + 1] = static_cast<std::uint8_t>(value >> 8);
    return true;
}

std::optional<std::string> CommonData::get_text(int field) const
{
    if (is_string_field(field))
        return strings_[static_cast<std::size_t>(field - kFirstString)];
    const Field* f = find_field(field, Kind::text);
    if (f == nullptr)
        return std::nullopt;
    auto first = block_.begin() + static_cast<std::ptrdiff_t>(f->position);
    auto last = first + static_cast<std::ptrdiff_t>(f->length);
    // A field that was never put holds only the zero bytes of the new block;
    // it is empty whatever its get rule, so no reader ever sees NULs that
    // nobody wrote.
    if (std::all_of(first, last, [](std::uint8_t b) { return b == 0; }))
        return std::string {};
    std::string value(first, last);
    switch (f->rule) {
    case GetRule::trimmed:
        TrimText(value);
        break;
    case GetRule::as_stored:
        break;
    case GetRule::before_three_blanks:
        value = value.substr(0, value.find("   "));
        break;
    }
    return value;
}

std::optional<std::int16_t> CommonData::get_number(int field) const
{
    const Field* f = find_field(field, Kind::number);
    if (f == nullptr)
        return std::nullopt;
    const auto value = static_cast<std::uint16_t>(block_[f->position] | block_[f->position + 1] << 8);
    return static_cast<std::int16_t>(value);
}

} // namespace installer
