// Control characters made '?' for the terminal.
#include "tools/bagmail/shown_text.h"

namespace bagmail {

namespace {

bool is_c0_or_del(unsigned char b) { return b < 32 || b == 127; }

} // namespace

std::string shown_utf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (b == 0xC2 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80) {
            out.push_back('?');
            ++i;
        } else {
            out.push_back(is_c0_or_del(b) ? '?' : utf8[i]);
        }
    }
    return out;
}

} // namespace bagmail
