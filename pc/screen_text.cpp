// Screen rows and attribute rows from the video buffer.
#include "screen_text.h"

#include "support/cp437.h"
#include "machine.h"
#include "video.h"

namespace pc {

// Turns the cells of the video buffer into strings. Characters are gathered as one raw byte per
// cell, trimmed, and only then converted, and screen_text joins the finished rows. Attributes go
// untrimmed, as two hex digits per cell.
std::vector<std::string> screen_lines(Pc& pc)
{
    std::vector<std::string> rows;
    Video& v = pc.video();
    for (int r = 0; r < kScreenRows; ++r) {
        std::string bytes;
        for (int c = 0; c < kScreenColumns; ++c)
            bytes.push_back(static_cast<char>(v.char_at(r, c)));
        // The length 3 keeps the NUL in the set, where a plain literal would end at it and leave
        // only the space.
        auto end = bytes.find_last_not_of(std::string(" \0\xFF", 3));
        bytes.resize(end == std::string::npos ? 0 : end + 1);
        rows.push_back(support::cp437_to_utf8(bytes));
    }
    return rows;
}

std::string screen_text(Pc& pc)
{
    std::string out;
    for (const auto& r : screen_lines(pc))
        out += r + "\n";
    return out;
}

std::string screen_attributes(Pc& pc)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    Video& v = pc.video();
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            std::uint8_t a = v.attribute_at(r, c);
            if (c > 0)
                out += ' ';
            out += kHex[a >> 4];
            out += kHex[a & 15];
        }
        out += '\n';
    }
    return out;
}

} // namespace pc
