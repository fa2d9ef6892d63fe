// bagmail export: every message of every bag of a mailbag as an Internet
// message, into an mbox, a Maildir or a folder of .eml files.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "bag/codec/codec_path.h"

namespace bagmail {

enum class Target { mbox, maildir, eml };

struct ExportSettings {
    Target target = Target::mbox;
    std::string target_path;
    std::string mailbag;
    std::optional<std::time_t> date;   // else the mailbag's modification time
    int offset = 48;
    bag::CodecPath codec = bag::CodecPath::plain;
};

// Gives the exit status: 0 when every message was exported whole, 1 when
// anything was damaged, left out or could not be written.
int run_export(const ExportSettings& settings);

} // namespace bagmail
