// Cutting a path or an envelope entry at its separators into a directory
// part and a file name.
#include "bag/runtime/path.h"

#include <string>

namespace bag {

namespace {

// Index of the first blank at or after `from` that does not directly follow
// a colon, or npos.
std::size_t cutting_blank(std::string_view text, std::size_t from)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == ' ' && (i == 0 || text[i - 1] != ':'))
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string path_tail(std::string_view text)
{
    // The leading ':' guarantees one separator, so a text without any is
    // taken whole.
    std::string copy;
    copy.reserve(text.size() + 1);
    copy.push_back(':');
    copy.append(text);

    std::size_t colon = copy.find(':', 1);
    if (colon != std::string::npos) {
        std::size_t blank = cutting_blank(copy, colon + 1);
        if (blank != std::string::npos)
            copy.resize(blank);
    }
    std::size_t last = copy.find_last_of(kSeparators);
    std::string name = copy.substr(last + 1);
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

std::string path_dir(std::string_view path)
{
    std::string copy(path);
    std::size_t blank = cutting_blank(copy, 0);
    if (blank != std::string::npos)
        copy.resize(blank);
    std::size_t tail = path_tail(copy).size();
    if (copy.size() <= tail)
        return {};
    copy.resize(copy.size() - tail);
    return copy;
}

} // namespace bag
