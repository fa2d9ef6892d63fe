// The entries of a pick list: the list loader finds where each entry of the
// caller's text starts and how they sort; the texts are taken from there,
// and each tab is expanded as the window shows it.
#include <string>

#include "installer/lists/list_window.h"
#include "installer/lists/load_list.h"

namespace installer {

namespace {

constexpr char kEntriesMark = static_cast<char>(127);
constexpr std::size_t kTabStop = 8;

std::string expand_tabs(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\t')
            out.append(kTabStop - out.size() % kTabStop, ' ');
        else
            out += c;
    }
    return out;
}

} // namespace

ListEntries load_entries(std::string_view items, std::string_view separator)
{
    // The loader reads the separator from in front of the entries.
    const std::string list = std::string(separator) + kEntriesMark + std::string(items);
    const LoadedList loaded = LoadList(list);

    ListEntries entries;
    entries.texts.emplace_back();
    entries.shown.emplace_back();
    for (std::uint16_t start : loaded.starts) {
        const std::string_view rest = items.substr(std::min<std::size_t>(start, items.size()));
        const std::size_t end = separator.empty() ? std::string_view::npos : rest.find(separator);
        const std::string_view text = rest.substr(0, end);
        entries.texts.emplace_back(text);
        entries.shown.push_back(expand_tabs(text));
    }
    entries.width = loaded.width;
    entries.sorted = loaded.sorted;
    return entries;
}

} // namespace installer
