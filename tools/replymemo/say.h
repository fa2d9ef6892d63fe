// Messages of replymemo: every message goes to standard output.
#pragma once

#include <cstdio>
#include <string_view>

namespace replymemo {

inline void say(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

} // namespace replymemo
