// DOS file names: what an 8.3 name may hold, how DOS cuts a longer one,
// how host directory entries appear under DOS, and wildcard matching.
//
// The policy for host entries: an entry whose name, upper-cased, is a valid
// 8.3 name appears under that name; every other entry (too long, two dots,
// a blank, a leading dot, a character DOS refuses, a character outside the
// PC character set) is left out of the DOS view altogether. Names are
// compared without regard to case, and names DOS creates are upper case.
#pragma once

#include "pc/machine/errors.h"

#include <optional>
#include <string>
#include <string_view>

namespace pc {

// Whether DOS accepts byte c in a file name (wildcards excluded).
bool is_name_char(unsigned char c);

// The upper-case form of a DOS name: ASCII a to z become A to Z; other
// bytes, national letters included, stay as they are.
std::string dos_upper(std::string_view name);

// Cuts one path component to 8.3 as DOS does: upper case, the name part to
// 8 characters, the extension to 3. "." and ".." pass unchanged. With
// `wildcards` the characters "*" and "?" are allowed. Refused with
// path_not_found: an empty name, a refused character, a second dot.
Result<std::string> cut_to_83(std::string_view component, bool wildcards = false);

// The DOS name under which a host entry appears, or nullopt when it is left
// out (see the policy above). `host` is the entry's name in UTF-8.
std::optional<std::string> dos_name_of_host(std::string_view host);

// The host name (UTF-8) for a name that DOS creates.
std::string host_name_of_dos(std::string_view dos);

// The 11-character blank-padded form of a name or a pattern ("*" fills the
// rest of its part with "?"), as DOS compares directory entries.
std::string padded_83(std::string_view name);
// Whether DOS name `name` matches wildcard pattern `pattern`.
bool matches_83(std::string_view pattern, std::string_view name);
bool has_wildcards(std::string_view name);

} // namespace pc
