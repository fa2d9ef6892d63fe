// Writes messages as message source again, in the form that the source
// reader takes, so that a listed message file can be edited and rebuilt.
#pragma once

#include <string>
#include <string_view>

#include "messages/message_set.h"

namespace messages {

// `text` as one quoted piece: printable ASCII as itself, '"' and '\' and
// every other byte as an escape.
std::string quote_text(std::string_view text);

// A whole source: a heading comment, then per module a "module" line and
// one line per message in number order.
std::string write_source(const Messages& messages, std::string_view heading);

} // namespace messages
