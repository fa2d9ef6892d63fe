// A message reference: the module (1 for the texts the user sees, 2 for the
// data strings and names) and the number of the message within it. The
// names of the messages, made by msgcomp from the sources at build time
// (messages/message_names.h in the build tree), are constants of this type.
#pragma once

#include <compare>

namespace messages {

struct MessageId {
    int module = 0;
    int number = 0;
    auto operator<=>(const MessageId&) const = default;
};

} // namespace messages
