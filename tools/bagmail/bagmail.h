// The bagmail command line: export a mailbag into Internet mail, or import
// Internet mail as an envelope list and files for packsack.
#pragma once

#include <string>
#include <vector>

namespace bagmail {

// `args` is the whole argument vector, program name first; gives the exit
// status.
int run(const std::vector<std::string>& args);

} // namespace bagmail
