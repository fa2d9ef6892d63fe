// The characters the boxes are drawn with: the double-line frame, the
// shaded cell of the shadow and the blank that clears a cell.
#pragma once

#include <cstdint>

namespace installer::box_chars {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kTopLeft = 201;
constexpr std::uint8_t kTopRight = 187;
constexpr std::uint8_t kBottomLeft = 200;
constexpr std::uint8_t kBottomRight = 188;
constexpr std::uint8_t kHorizontal = 205;
constexpr std::uint8_t kVertical = 186;
constexpr std::uint8_t kShadow = 176;

} // namespace installer::box_chars
