// The character offset of the encoding, from an optional key.
//
// Every 6-bit value of a data group is written as the character of code
// offset + value. Writer and reader must use the same offset; a bag carries
// no mark of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bag {

// The offset without a key: the values appear as '0' to 'o'.
inline constexpr int kDefaultOffset = 48;

// The lowest offset whose characters are all printable: below it data
// characters can fall on LF, CR or Ctrl-Z, which the lines of a bag do not
// survive.
inline constexpr int kLowestUsableOffset = 32;

// The offset that a key gives: the key's characters are added up as signed
// 8-bit values into a signed 16-bit sum, which wraps on overflow (so a long
// key gives the offset that bags made with it already carry), and the
// offset is 32 plus the sum's remainder by 28, taking the sign of the sum.
// A key of plain ASCII characters gives 32 to 59.
int key_offset(std::string_view key);

// False for an offset that a negative sum gives (5 to 31): a bag written with
// it could not be read back.
inline constexpr bool offset_is_usable(int offset) { return offset >= kLowestUsableOffset; }

// What both tools print, at the start of the run, for a key that gives no
// usable offset: its codes add up below zero, or (a long key) past the
// 16-bit sum's top, 32767, from where the sum wraps below zero. The key
// itself is not shown.
inline constexpr std::string_view kUnusableKeyMessage =
    "\nINVALID KEY: ITS CHARACTER CODES ADD UP BELOW ZERO\n";
inline constexpr std::string_view kWrappedKeyMessage =
    "\nINVALID KEY: ITS CHARACTER CODES ADD UP PAST 32767, WHERE THE SUM WRAPS BELOW ZERO\n";

// The offset for a tool's command line whose key, if any, is args[key_at]:
// the default without a key; none, after printing kUnusableKeyMessage or
// kWrappedKeyMessage (and the reason on standard error), for a key that
// gives no usable offset.
std::optional<int> offset_from_arguments(const std::vector<std::string>& args, std::size_t key_at);

} // namespace bag
