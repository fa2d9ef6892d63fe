// The files of the serial line monitor: the table file with the
// translation table of the shown characters, and the optional watch file
// whose content is the text the monitor waits for.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "messages/message_id.h"

namespace installer {

// The translation table of the table file `name`, or the notice that says
// why there is none: the file is not there (msg::kNoTableFile, which takes
// the file's name as its insert), cannot be opened, or cannot be read. A
// table whose header places it beyond the end of the file counts as
// unreadable.
struct LineTable {
    std::string table;
    std::optional<messages::MessageId> notice; // none when `table` holds the table
};
LineTable ReadLineTable(std::string_view name);

// The watch text from the first of `names` that exists exactly once,
// without a final Ctrl-Z, CR, LF and CR (each dropped once, in that order);
// nullopt when none of them exists exactly once.
std::optional<std::string> ReadWatchText(std::initializer_list<std::string> names);

} // namespace installer
