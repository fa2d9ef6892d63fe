// The text of the screen as a person reads it: the 25 rows of the video
// buffer in UTF-8, code page 437 glyphs as Unicode, trailing blanks cut.
// Used by script dumps and expects, and by tests.
#pragma once

#include <string>
#include <vector>

namespace pc {

class Pc;

std::vector<std::string> screen_lines(Pc& pc);
std::string screen_text(Pc& pc); // the rows, each ended by a newline

} // namespace pc
