// Text from a mailbag or a message shown in a message of the run: a name
// or a line may hold control characters that would move the cursor,
// retitle the window or clear the screen of the terminal that shows it, so
// each control character is shown as '?'.
#pragma once

#include <string>
#include <string_view>

#include "bag/runtime/console.h"

namespace bagmail {

// PC text (a carried file's name, an entry): every byte below 32 and DEL
// becomes '?'; the bytes from 128 on are the PC's letters and signs.
using bag::shown;

// UTF-8 text (a name or header from Internet mail): the same, and each of
// the C1 control characters (U+0080 to U+009F) as well.
std::string shown_utf8(std::string_view utf8);

} // namespace bagmail
