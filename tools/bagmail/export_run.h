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

// The dates that a Date header can carry: the years 1900 to 9999, UTC.
inline constexpr std::time_t kFirstMailDate = -2208988800;   // 1900-01-01T00:00:00Z
inline constexpr std::time_t kLastMailDate = 253402300799;   // 9999-12-31T23:59:59Z
inline bool is_mail_date(std::time_t when) { return when >= kFirstMailDate && when <= kLastMailDate; }

// Gives the exit status: 0 when every message was exported whole, 1 when
// anything was damaged, left out or could not be written.
int run_export(const ExportSettings& settings);

} // namespace bagmail
