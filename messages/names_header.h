// The C++ header of the message names that the compiler writes from the
// sources: one constant per message in the namespace msg, named kCamelCase
// after the name that the source gives it and holding its module and
// number, so that the program's code names a message instead of giving its
// number:
//
//   612 program_drive_question "Which drive ..."
//   ->  inline constexpr messages::MessageId kProgramDriveQuestion {1, 612};
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "messages/message_set.h"

namespace messages {

// The constant of a source name: "program_drive_question" gives
// "kProgramDriveQuestion".
std::string constant_name(std::string_view name);

// The header for `sources`, in their order, opening with a comment that
// names `from`. A message without a name, or two names that give the same
// constant, are refused with the file and line (CompileError).
std::string write_names_header(const std::vector<SourceMessage>& sources, std::string_view from);

} // namespace messages
