// Header values as they stand in a message and as text.
//
// A value is written as it is when it is plain ASCII; otherwise, after its
// leading blanks, as encoded words (quoted-printable UTF-8), folded between
// words so that no line grows long. Every blank of the value, leading and
// trailing ones included, comes back when the value is read again, so an
// envelope line survives a trip through a message unchanged.
#pragma once

#include <string>
#include <string_view>

namespace bagmail {

// The raw value (what follows the colon, line end included) for UTF-8 text.
std::string raw_header_value(std::string_view text);

// The UTF-8 text of a raw value: unfolded, encoded words and 8-bit
// bytes decoded, its leading blanks kept.
std::string header_value_text(std::string_view raw);

} // namespace bagmail
