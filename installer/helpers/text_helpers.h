// Small text routines that every module of the installer uses: trimming,
// national upper case, the file-name part of a path, fields of delimited
// lists and bit strings. Texts are byte strings in the PC character set.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// The answer of GetField for a field that does not exist.
inline constexpr std::string_view kNoField = "-9999";

// In place: removes every leading and trailing character of code 32 or less
// (blanks, control characters, NUL).
void TrimText(std::string& text);

// In place: national upper case with the case-pair table `pairs` (the
// program's UpperCase takes its table from the message file), a string
// of character pairs (a lower-case character followed by its upper-case
// form). Each character found at a lower-case position of the table (the
// last such pair wins) becomes its partner; any other character "a" to "z"
// becomes "A" to "Z"; everything else stays.
void upper_case_by_pairs(std::string& text, std::string_view pairs);

// The file-name part of `path`: the path is first cut before its first
// blank, then the text after the last ':', '\', '/' or ']' is taken (all of
// it when there is none).
std::string PathName(std::string_view path);

// The n-th field of `text` (counting from 1), fields separated by the first
// character of `delimiter`; kNoField when there is no such field, and an
// empty text for an empty field. An empty text has no fields at all.
std::string GetField(std::string_view text, std::string_view delimiter, int n);

// The number of occurrences of `delimiter` in `text` (not overlapping, a '?'
// in `delimiter` matching any character) plus 1, less 1 when there is at
// least one occurrence and the first character of `text` is `delimiter`.
int CountFields(std::string_view text, std::string_view delimiter);

enum class BitOp { set = 0, clear = 1, test = 2 };

// Treats `bits` as a bit array, bit 1 being the highest bit of its first
// character. set and clear change bit n in place and give 0; test gives 1
// when bit n is set, else 0. Bits beyond the string (and bit numbers below
// 1) are never set and read as 0.
int BitFlag(std::string& bits, int n, BitOp op);

} // namespace installer
