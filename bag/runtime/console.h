// Messages of the tools: every one goes to standard output, exactly as
// given, line ends and blanks included.
#pragma once

#include <cstdio>
#include <string_view>

namespace bag {

inline void say(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace bag
