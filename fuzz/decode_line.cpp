// Fuzz target: any bytes as data lines, through the line decoder alone and
// through the section decoder with and without the text rules and a
// translation table.
//
// Input: an offset byte (any value, not only those a key gives), a flags
// byte (1: text section, 2: with a table), then the data lines, one per LF.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bag/codec/decode.h"
#include "bag/runtime/xlate.h"
#include "fuzz_support.h"

using fuzz_support::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int offset = data[0];
    const unsigned flags = data[1];
    const std::string_view lines(reinterpret_cast<const char*>(data + 2), size - 2);

    // The whole rest as one line, into a buffer of exactly the room that
    // the decoder may use, so that any write past it is caught.
    const std::size_t room = bag::max_line_bytes(lines.size());
    auto out = std::make_unique<unsigned char[]>(room);
    const bag::CodecPath path = bag::codec_path_from_environment();
    const bag::DecodedLine one = bag::LineDecoder(offset, path).decode_line(lines, out.get());
    check(one.size <= room, "a line gave more bytes than it has room for");
    check(!one.lead_tail || one.size == 0, "a leading tail came with bytes");

    std::optional<bag::XlateTable> table;
    if (flags & 2) {
        bag::XlateTable t;
        for (unsigned b = 0; b < 256; ++b)
            t.map[b] = static_cast<unsigned char>(b + flags);
        table = t;
    }
    const bool text = flags & 1;
    bag::SectionDecoder section(offset, table, path);
    section.start(text ? "TYPE1" : "TYPE2");
    std::string bytes;
    bool ended = false;
    std::size_t most = 0;
    for (std::size_t from = 0; from <= lines.size() && !ended;) {
        std::size_t lf = lines.find('\n', from);
        if (lf == std::string_view::npos)
            lf = lines.size();
        const std::string_view line = lines.substr(from, lf - from);
        most += bag::max_line_bytes(line.size());
        ended = section.feed(line, bytes);
        from = lf + 1;
    }
    if (!ended)
        section.cut_short(bytes);
    check(bytes.size() <= most + (text ? 1 : 0), "a section gave more bytes than its lines hold");
    if (text && ended && !table)
        check(!bytes.empty() && bytes.back() == '\x1a', "a text section does not end with Ctrl-Z");
    return 0;
}
