// The messages of a message file as the compiler handles them: a reference
// (module and number) and a text of any bytes; in a source, a name as well.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "messages/message_id.h"

namespace messages {

// The two modules of a message file: the user texts and the data strings.
inline constexpr int kFirstModule = 1;
inline constexpr int kLastModule = 2;

// Positions, lengths and index offsets are signed 16-bit words in the file.
inline constexpr int kMaxWord = 32767;

// A message as read from a source: its name (empty when the source gives
// none) and `where`, its file and line.
struct SourceMessage {
    MessageId id;
    std::string text;
    std::string where;
    std::string name {};
};

using Messages = std::map<MessageId, std::string>;

// A source the compiler cannot read or lay out, or a file it cannot list.
// The text names the file and line where there is one.
class CompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace messages
