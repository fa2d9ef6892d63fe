// The messages of a message file as the compiler handles them: a reference
// (module and number) and a text of any bytes.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace messages {

// The two modules of a message file: the user texts and the data strings.
inline constexpr int kFirstModule = 1;
inline constexpr int kLastModule = 2;

// Positions, lengths and index offsets are signed 16-bit words in the file.
inline constexpr int kMaxWord = 32767;

struct MessageRef {
    int module = 0;
    int number = 0;
    auto operator<=>(const MessageRef&) const = default;
};

// A message as read from a source: `where` names its file and line.
struct SourceMessage {
    MessageRef ref;
    std::string text;
    std::string where;
};

using Messages = std::map<MessageRef, std::string>;

// A source the compiler cannot read or lay out, or a file it cannot list.
// The text names the file and line where there is one.
class CompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace messages
