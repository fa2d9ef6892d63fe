// Envelope lines and message headers, one for the other.
//
// "TO:", "CC:", "BCC:", "FROM:" and "SUBJECT:" lines become the To, Cc,
// Bcc, From and Subject headers; a line that already has a header's form
// ("Date: ...", "Message-ID: ...", "X-Priority: 3", as an import writes
// them) becomes that header; every other line (the entries, the end marker
// variants, free text) becomes an X-Mailbag-Line header holding it as it
// stands. Going back, each header gives its line again, so a mailbag's
// envelope lines come back unchanged from a trip through Internet mail.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bagmail {

// The header that keeps an envelope line without a header's form.
inline constexpr std::string_view kLineHeader = "X-Mailbag-Line";
// The header that names the headers an export added on its own (the date
// and the Message-ID), which an import then leaves out.
inline constexpr std::string_view kAddedHeader = "X-Mailbag-Added";

struct Header {
    std::string name;
    std::string value;   // UTF-8 text, leading blanks included
};

// The header for an envelope line (PC text, without its line end).
// `date_taken` and `id_taken` tell whether the message already has a Date
// or a Message-ID from an earlier line; a second one, or one whose value
// is not a valid date or message id, is kept as an X-Mailbag-Line.
Header header_for_line(std::string_view line, bool date_taken, bool id_taken);

// The envelope line (UTF-8, not yet in PC text) for a header of a message,
// or nothing for the headers that are the message's structure
// (MIME-Version, Content-*) or were added by an export.
std::optional<std::string> line_for_header(std::string_view name, std::string_view value);

// The entries of an entry line, split at every "*" as packsack splits
// them; empty ones, which name no file, are left out.
std::vector<std::string> entries_of(std::string_view line);

// True when `name` (any case) is one of the five headers that the office
// reads: their lines must reach the bag whole.
bool is_office_header(std::string_view name);

} // namespace bagmail
