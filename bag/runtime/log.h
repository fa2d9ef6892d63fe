// The date text and the run logs of the tools.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "bag/runtime/dos_file.h"

namespace bag {

// The local date and time as "Www Mmm dd hh:mm:ss yyyy" and a line end:
// 24 characters, every two-digit field with a leading zero below 10.
std::string date_text(std::time_t when);
std::string date_text();

// The log of a tool: `log_name` ("packsack.log", "opensack.log") in the
// directory `dir` (empty for the current directory), opened as text for
// appending. Check is_open() on the result.
OutFile open_log(std::string_view dir, std::string_view log_name);

} // namespace bag
