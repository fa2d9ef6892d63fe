// DateText: today's date as the header line shows it, in the date format
// of the DOS country settings.
#pragma once

#include <optional>
#include <string>

namespace installer {

// A blank followed by today's date: month-day-year, day-month-year or
// year-month-day after the country's date format, with its date separator,
// no leading zeros. Nothing for a date format outside those three.
//
// The first call reads the country settings and also puts the time
// separator into common data field 18 and the 24-hour flag into field 33.
std::optional<std::string> DateText();

} // namespace installer
