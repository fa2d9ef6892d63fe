// The text of the screen as a person reads it: the 25 rows of the video
// buffer in UTF-8, code page 437 glyphs as Unicode, trailing blanks cut;
// and the attributes of the screen as a script can check them: 25 rows of
// 80 two-digit upper-case hexadecimal attribute bytes, separated by blanks
// ("1F 1F 70 ..."). Used by script dumps and expects, and by tests.
#pragma once

#include <string>
#include <vector>

namespace pc {

class Pc;

std::vector<std::string> screen_lines(Pc& pc);
std::string screen_text(Pc& pc);       // the rows, each ended by a newline
std::string screen_attributes(Pc& pc); // the attribute rows, each ended by a newline

} // namespace pc
