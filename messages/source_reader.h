// Reads the message source: a readable text that gives each message by
// module, number, name and quoted text.
//
//   # A comment line; blank lines are skipped.
//   module 1
//   612 program_drive_question "Which drive shall receive the programs? "
//   149 help_text "A long text may go on "
//       "on the lines that follow, each one more quoted piece."
//
// The name is optional: lower-case words of letters and digits joined by
// "_" (the program's code knows the message by it; the message file holds
// no names).
// Inside the quotes every printable ASCII character stands for itself except
// '"' and '\'; the escapes \" \\ \t \r \n and \xHH (two hex digits) give any
// byte. Bytes above 127 and control characters must be escaped, so that a
// source saved in another character set cannot slip unseen bytes into the
// message file. Several quoted pieces on one line are joined.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "messages/message_set.h"

namespace messages {

// The messages of one source text in the order given. `name` is used in the
// error messages, which name the line. Throws CompileError.
std::vector<SourceMessage> read_source(std::string_view text, const std::string& name);

} // namespace messages
