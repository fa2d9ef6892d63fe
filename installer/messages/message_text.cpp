// The placeholder and help reference rules of message texts.
#include "installer/messages/message_text.h"

namespace installer {

namespace {

constexpr std::string_view kInsert = "<INSERT>";
constexpr std::string_view kHelp = "(HELP=";

} // namespace

void replace_insert(std::string& text, std::string_view insert, const UpperCaser& upper)
{
    if (text.find('<') == std::string::npos)
        return;
    std::string upper_copy = text;
    upper(upper_copy);
    // The national upper case maps one character to one, so a position in
    // the copy is the same position in the text.
    const std::size_t at = upper_copy.find(kInsert);
    if (at != std::string::npos)
        text.replace(at, kInsert.size(), insert);
}

std::optional<std::string> cut_help(std::string& text)
{
    const std::size_t at = text.find(kHelp);
    if (at == std::string::npos)
        return std::nullopt;
    std::string reference = text.substr(at + kHelp.size());
    text.resize(at);
    if (!reference.empty())
        reference.pop_back();
    return reference;
}

} // namespace installer
