// The reader's side of the encoding: data lines back into a carried file's
// bytes.
//
// A line is decoded group by group. The tail character that ends a
// section's data stands right behind the last group, or, when that group
// ended a full line, alone at the start of the next line; it then applies to
// the last group of the line before. A reader therefore holds back the bytes
// of each line until the next line shows whether it begins with a tail
// character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bag/codec/codec_path.h"
#include "bag/codec/group_tables.h"
#include "bag/codec/groups.h"
#include "bag/codec/text_rules.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/xlate.h"

namespace bag {

// What one data line stands for.
struct DecodedLine {
    std::size_t size = 0;       // bytes of the line's own groups
    bool tail = false;          // the line carried the tail character
    bool lead_tail = false;     // ... alone at its start, for the line before
    unsigned char tail_char = 0;
    bool last_is_data = false;  // the line's last group is a data group
    bool malformed = false;     // the line ends inside a group
};

// The most bytes that a data line of `chars` characters can stand for.
inline constexpr std::size_t max_line_bytes(std::size_t chars)
{
    return chars / kGroupChars * kMaxRunRead;
}

// Every path gives the same bytes; `path` chooses the kernels that do it
// (one this processor cannot run is taken as the widest it can).
class LineDecoder {
public:
    LineDecoder(int offset, CodecPath path);

    // Decodes one data line without its line end into out, which has room
    // for max_line_bytes(line.size()). Groups begin every four characters;
    // a tail character behind a group makes it the section's last group,
    // which then keeps three, one, two or (DEL) none of its bytes, except a
    // run group, which keeps its run whatever tail follows. Nothing behind
    // the tail is read. Characters at the line's end that make no whole
    // group give nothing and mark the line malformed.
    DecodedLine decode_line(std::string_view line, unsigned char* out) const;

    // Decodes a line of n characters, n a multiple of four, when it is whole
    // data groups with no run mark or tail character at a group start: its
    // n / 4 * 3 bytes go to out (with up to 8 bytes of scratch behind them)
    // and true is given. For any other line gives false.
    bool decode_plain(const unsigned char* s, std::size_t n, unsigned char* out) const;

    // Decodes the lines of `count` stretches of InFile::kDataLineBytes
    // bytes from `lines` on while each is a data line (InFile::is_data_line)
    // of plain data groups (see decode_plain), 48 bytes a line one after
    // another at out (with up to 16 bytes of scratch behind them), and
    // gives how many it took. It may stop early at a line with characters
    // outside the offset's 64, which the caller then decodes by itself.
    std::size_t decode_lines(const unsigned char* lines, std::size_t count, unsigned char* out) const;

private:
    DecodedLine decode_carefully(std::string_view line, unsigned char* out) const;

    DecodeTable table_;
    unsigned char offset_;
    CodecPath path_;
    bool vector_lines_;   // decode_lines_vector() takes the lines
};

// Decodes the data lines of one file section in order and gives the bytes
// to write, after the text rules for a text section.
class SectionDecoder {
public:
    SectionDecoder(int offset, const std::optional<XlateTable>& table, CodecPath path);

    // Begins a section. A record type text beginning "TYPE1" selects the
    // text rules; exactly "TYPE1" also closes the data with one Ctrl-Z
    // unless the last byte already is one.
    void start(std::string_view record_type);

    // Decodes one data line (without its line end) and appends to `out` the
    // bytes that are now settled. Gives true when the line ended the
    // section's data: it carried the tail character, or it stood for no
    // bytes at all (an empty line).
    bool feed(std::string_view line, std::string& out);
    // The same, with the bytes written into a file's buffer.
    bool feed(std::string_view line, OutFile& out);

    // Ends a section whose data were cut short (by the end of the bag or of
    // the file): the bytes held back are settled as whole groups.
    void cut_short(std::string& out);
    void cut_short(OutFile& out);

    // Decodes the lines of `count` stretches of InFile::kDataLineBytes bytes
    // from `lines` on, as feed() would one at a time, while each is a data
    // line (InFile::is_data_line) of plain data groups (see
    // LineDecoder::decode_plain); gives how many it took, which may stop
    // short as LineDecoder::decode_lines does. Such lines never end the
    // data.
    std::size_t feed_plain_lines(const unsigned char* lines, std::size_t count, OutFile& out);

    // True when a data line of this section ended inside a group.
    bool malformed() const { return malformed_; }

private:
    template <class Sink> bool feed_into(std::string_view line, Sink& out);
    template <class Sink> bool feed_bytes(std::string_view line, Sink& out);
    template <class Sink> bool feed_text(std::string_view line, Sink& out);
    template <class Sink> void cut_short_into(Sink& out);
    std::size_t feed_plain_text_lines(const unsigned char* lines, std::size_t count, OutFile& out);
    std::size_t settle(unsigned char* chunk, std::size_t n, bool last);

    // The bytes of a line of plain data groups.
    static constexpr std::size_t kPlainLineBytes = kLineChars / kGroupChars * 3;
    // What the line kernels write past a line's bytes.
    static constexpr std::size_t kScratch = 16;
    // The most plain lines decoded in one step into a fresh buffer: half
    // of it.
    static constexpr std::size_t kMostLinesAtOnce = kBufferSize / 2 / kPlainLineBytes;

    LineDecoder lines_;
    ReaderText text_;
    bool text_rules_ = false;
    bool closing_ctrl_z_ = false;
    // The bytes held back wait where the output's next bytes will follow
    // them, not yet handed over: in a file's buffer, or for a string here,
    // from stage_start_ on. A text section holds a whole line, which a tail
    // on the next line may cut short and the text rules then settle; other
    // sections hold only a line's last data group.
    std::size_t held_size_ = 0;
    bool holding_ = false;
    bool held_last_is_data_ = false;
    std::vector<unsigned char> stage_;
    std::size_t stage_start_ = 0;
    int last_byte_ = -1;        // last data byte of the section so far, -1 before the first
    bool malformed_ = false;
};

} // namespace bag
