// The conversion of an earlier installation's settings file into the
// current one.
//
// Old file (K7OLD.CFG): DOS text, one NAME=VALUE per line; names are
// case-blind; blank lines and lines that begin with ";" are passed over; a
// Ctrl-Z ends the text. A line holding a CR anywhere but in its line end
// is refused, so that no value carries a line end into the new file, and
// so is a line longer than kLongestSettingsLine bytes. Known names: USER,
// PORT (COM1 to COM4), SPEED (a line speed from 300 to 115200), MAILDIR,
// EDITOR.
//
// New file (K7NEW.CFG): DOS text, the line "# mail settings 2", then one
// "key = value" per line: the known names as user.name, line.port,
// line.speed, mail.directory, mail.editor in that order, then every other
// name as other.<name in lower case> in the order of the old file. Values
// are taken with their surrounding blanks removed.
#pragma once

#include <string>
#include <string_view>

namespace disks {

// The longest line of an old settings file, its line end counted: far
// more than any setting holds, and a bound on what reading one line takes.
inline constexpr std::size_t kLongestSettingsLine = 4096;

struct ConvertedSettings {
    std::string text;  // the new file's content, when error is empty
    std::string error; // why the old file was refused, with its line number
};

ConvertedSettings convert_settings(std::string_view old_text);

} // namespace disks
