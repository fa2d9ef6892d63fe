// bagmail import: .eml files or mboxes into an envelope list and the files
// beside it, ready for packsack.
#pragma once

#include <string>
#include <vector>

namespace bagmail {

struct ImportSettings {
    std::string list;                   // the envelope list to write; must not exist
    std::vector<std::string> messages;  // .eml files or mboxes
};

// Gives the exit status: 0 when every message was converted, 1 when
// nothing was written (a file that could not be read or is no message, a
// limit of the format exceeded, a write that failed, a signal).
int run_import(const ImportSettings& settings);

} // namespace bagmail
