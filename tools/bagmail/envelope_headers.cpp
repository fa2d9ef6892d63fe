// The table of the five envelope keywords and their headers, and the
// rules for lines that have a header's form.
#include "tools/bagmail/envelope_headers.h"

#include <algorithm>
#include <cctype>

#include <gmime/gmime.h>

#include "bag/runtime/envelope.h"
#include "tools/bagmail/mail_text.h"

namespace bagmail {

namespace {

struct Keyword {
    std::string_view prefix;   // as the envelope has it
    std::string_view header;
};
constexpr Keyword kKeywords[] = {
    {bag::kToPrefix, "To"},
    {bag::kCcPrefix, "Cc"},
    {bag::kBccPrefix, "Bcc"},
    {bag::kFromPrefix, "From"},
    {bag::kSubjectPrefix, "Subject"},
};

bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A field name: printable ASCII without blanks or a colon.
bool is_field_name(std::string_view name)
{
    if (name.empty() || name.size() > 76)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127 && c != ':'; });
}

// Names that a line may not take: the message's structure, the five
// keywords in another case (their lines would come back in capitals) and
// the two of this program.
bool is_reserved(std::string_view name)
{
    if (name.size() >= 8 && same_name(name.substr(0, 8), "Content-"))
        return true;
    for (std::string_view n : {std::string_view("MIME-Version"), kLineHeader, kAddedHeader})
        if (same_name(name, n))
            return true;
    return is_office_header(name);
}

bool valid_date(const std::string& value)
{
    GDateTime* date = g_mime_utils_header_decode_date(value.c_str());
    if (!date)
        return false;
    g_date_time_unref(date);
    return true;
}

bool valid_message_id(const std::string& value)
{
    char* id = g_mime_utils_decode_message_id(value.c_str());
    const bool ok = id && *id && std::string_view(id).find('@') != std::string_view::npos;
    g_free(id);
    // The whole value is one id in angle brackets.
    const auto first = value.find_first_not_of(" \t");
    return ok && first != std::string::npos && value[first] == '<' && value.back() == '>';
}

} // namespace

std::vector<std::string> entries_of(std::string_view line)
{
    bag::EntryList list;
    list.add(line);
    std::vector<std::string> entries;
    while (!list.empty()) {
        std::string entry = list.take();
        if (!entry.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

bool is_office_header(std::string_view name)
{
    return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                       [&](const Keyword& k) { return same_name(name, k.header); });
}

Header header_for_line(std::string_view line, bool date_taken, bool id_taken)
{
    const std::string text = pc_to_utf8(line);
    for (const Keyword& k : kKeywords) {
        if (line.starts_with(k.prefix))
            return {std::string(k.header), text.substr(k.prefix.size())};
    }
    const auto colon = line.find(':');
    if (!bag::is_entry(line) && colon != std::string_view::npos) {
        const std::string_view name = line.substr(0, colon);
        const std::string value = text.substr(colon + 1);
        bool ok = is_field_name(name) && !is_reserved(name);
        if (ok && same_name(name, "Date"))
            ok = !date_taken && valid_date(value);
        if (ok && same_name(name, "Message-ID"))
            ok = !id_taken && valid_message_id(value);
        if (ok)
            return {std::string(name), value};
    }
    return {std::string(kLineHeader), " " + text};
}

std::optional<std::string> line_for_header(std::string_view name, std::string_view value)
{
    for (const Keyword& k : kKeywords) {
        if (same_name(name, k.header))
            return std::string(k.prefix) + std::string(value);
    }
    if (same_name(name, kLineHeader)) {
        // The line follows the one blank that the export put after the colon.
        if (value.starts_with(' '))
            value.remove_prefix(1);
        return std::string(value);
    }
    if (is_reserved(name))
        return std::nullopt;
    return std::string(name) + ":" + std::string(value);
}

} // namespace bagmail
