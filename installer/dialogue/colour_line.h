// The colour line of the installation list: a monochrome spec "M(...)" and
// a colour spec "C(...)", each five decimal numbers separated by commas
// (screen background, screen foreground, normal background, normal
// foreground, shadow attribute), and the five colour digits made of them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace installer {

using ColourSpec = std::array<int, 5>;

// The spec of `letter` in the upper-cased `line`: the first place where the
// letter is followed by "(" (blanks between are passed over), so that the
// letter inside another word does not count. The numbers are read from the
// text up to each comma, the last up to the ")": leading blanks skipped,
// reading stops at the first character that cannot continue the number, no
// digits give 0, and a fraction is rounded to the nearest integer. Nothing
// when the letter, a bracket or one of the five numbers is missing, or a
// number lies outside 0 to 15, which the colour digits and the one-byte
// attributes cannot hold.
std::optional<ColourSpec> ParseColourSpec(std::string_view line, char letter);

// One upper-case hexadecimal digit per number, in the colour line's order.
std::string ColourDigits(const ColourSpec& spec);

} // namespace installer
