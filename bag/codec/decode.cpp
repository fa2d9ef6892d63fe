// Decoding data lines group by group through a table of 6-bit values, and
// the section decoder that holds back each line's bytes for its tail.
#include "bag/codec/decode.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "bag/codec/decode_vector.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"


namespace bag {

namespace {

// Writes the three bytes of a group's 24 bits at out, with one store of
// four bytes: the fourth byte is scratch that the next group overwrites or
// that lands in the caller's room.
void put_three(std::uint32_t bits, unsigned char* out)
{
    std::uint32_t word = bits << 8;
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__)
        word = __builtin_bswap32(word);
#else
        word = (word >> 24) | ((word >> 8) & 0xff00) | ((word << 8) & 0xff0000) | (word << 24);
#endif
    }
    std::memcpy(out, &word, sizeof word);
}

} // namespace

bool LineDecoder::decode_plain(const unsigned char* s, std::size_t n, unsigned char* out) const
{
    // Four or eight groups a step in vector registers first, the rest
    // through the table of pairs; the marks of special group starts are
    // gathered and looked at once at the end.
    bool special = false;
    std::size_t i = decode_groups_vector(path_, s, n, offset_, out, special);
    if (special)
        return false;
    std::uint32_t seen = 0;
    for (unsigned char* o = out + i / kGroupChars * 3; i < n; i += kGroupChars, o += 3) {
        const std::uint32_t bits = table_.bits(s + i);
        seen |= bits;
        put_three(bits, o);
    }
    return (seen & DecodeTable::kSpecialBits) == 0;
}

LineDecoder::LineDecoder(int offset, CodecPath path)
    : table_(offset), offset_(static_cast<unsigned char>(offset)), path_(runnable_codec_path(path)),
      vector_lines_(decodes_lines_vector(path_, offset_))
{
}

std::size_t LineDecoder::decode_lines(const unsigned char* lines, std::size_t count, unsigned char* out) const
{
    static_assert(kDataLineStride == InFile::kDataLineBytes);
    // The vector kernel takes the lines whose characters are all of the
    // offset's 64, nearly every line of a bag. A line that it leaves (a
    // line of runs, say) is left to the caller, which reads it the careful
    // way; on the plain path each line is tested and decoded in turn.
    if (vector_lines_)
        return decode_lines_vector(path_, lines, count, offset_, out);
    constexpr std::size_t kLineBytes = kLineChars / kGroupChars * 3;
    std::size_t k = 0;
    for (const unsigned char* line = lines; k < count; ++k, line += kDataLineStride) {
        if (!InFile::is_data_line(line) || !decode_plain(line, kLineChars, out + k * kLineBytes))
            break;
    }
    return k;
}

DecodedLine LineDecoder::decode_line(std::string_view line, unsigned char* out) const
{
    // Most lines are whole data groups with no run mark or tail at any group
    // start: they are decoded blindly and checked once at the end; a line
    // of any other kind is decoded again the careful way.
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    if (n > 0 && n % kGroupChars == 0 && decode_plain(s, n, out)) {
        DecodedLine r;
        r.size = n / kGroupChars * 3;
        r.last_is_data = true;
        return r;
    }
    return decode_carefully(line, out);
}

DecodedLine LineDecoder::decode_carefully(std::string_view line, unsigned char* out) const
{
    DecodedLine r;
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    if (n > 0 && is_tail(s[0])) {
        r.tail = r.lead_tail = true;
        r.tail_char = s[0];
        return r;
    }
    // Every later group start follows a group whose next character was
    // checked for a tail, so only position 0 can hold a tail at a group start.
    for (std::size_t i = 0; i < n; i += kGroupChars) {
        if (n - i < kGroupChars) {
            r.malformed = true;
            break;
        }
        const bool last = i + kGroupChars < n && is_tail(s[i + kGroupChars]);
        if (s[i] == kRunMark) {
            const Run run = decode_run(line.substr(i, kGroupChars));
            std::memset(out + r.size, run.byte, run.count);
            r.size += run.count;
            r.last_is_data = false;
        } else {
            const std::uint32_t bits = (table_.values[s[i]] << 18) | (table_.values[s[i + 1]] << 12) |
                                       (table_.values[s[i + 2]] << 6) | table_.values[s[i + 3]];
            const unsigned char bytes[3] = {static_cast<unsigned char>(bits >> 16),
                                            static_cast<unsigned char>(bits >> 8),
                                            static_cast<unsigned char>(bits)};
            const std::size_t keep = last ? tail_keeps(s[i + kGroupChars]) : 3;
            std::memcpy(out + r.size, bytes, keep);
            r.size += keep;
            r.last_is_data = true;
        }
        if (last) {
            r.tail = true;
            r.tail_char = s[i + kGroupChars];
            break;
        }
    }
    return r;
}

SectionDecoder::SectionDecoder(int offset, const std::optional<XlateTable>& table, CodecPath path)
    : lines_(offset, path), text_(table)
{
    // Room for two of the longest lines that the reader takes at once, plus
    // the closing Ctrl-Z; a longer line passed in makes the stage grow.
    stage_.resize(2 * max_line_bytes(kEnvelopeLineLimit) + 1);
}

void SectionDecoder::start(std::string_view record_type)
{
    text_rules_ = record_type.starts_with("TYPE1");
    closing_ctrl_z_ = record_type == "TYPE1";
    text_.restart();
    holding_ = false;
    held_size_ = 0;
    stage_start_ = 0;
    last_byte_ = -1;
    malformed_ = false;
}

namespace {

// Appends to a string through the same calls as a file's buffer takes. The
// bytes not yet handed over wait in the decoder's stage, from `start` on.
class StagedString {
public:
    StagedString(std::string& text, std::vector<unsigned char>& stage, std::size_t& start)
        : text_(text), stage_(stage), start_(start)
    {
    }
    // Room for n bytes behind the `held` bytes waiting, which are moved to
    // the front of the stage; gives where they stand.
    char* reserve_after(std::size_t held, std::size_t n)
    {
        if (start_ != 0) {
            std::memmove(stage_.data(), stage_.data() + start_, held);
            start_ = 0;
        }
        if (stage_.size() < held + n)
            stage_.resize(held + n);
        return reinterpret_cast<char*>(stage_.data());
    }
    void commit(std::size_t n)
    {
        text_.append(reinterpret_cast<const char*>(stage_.data()) + start_, n);
        start_ += n;
    }

private:
    std::string& text_;
    std::vector<unsigned char>& stage_;
    std::size_t& start_;
};

} // namespace

// A section without text rules: each line is decoded behind the group held
// back from the line before, and only the line's own last data group is
// held back in turn.
template <class Sink> bool SectionDecoder::feed_bytes(std::string_view line, Sink& out)
{
    const std::size_t before = holding_ ? held_size_ : 0;
    // Room for the line's bytes and the decoder's scratch.
    auto* to = reinterpret_cast<unsigned char*>(out.reserve_after(before, max_line_bytes(line.size()) + 1));
    const DecodedLine d = lines_.decode_line(line, to + before);
    malformed_ = malformed_ || d.malformed;
    std::size_t total = d.size;
    if (holding_) {
        // A tail alone at the start of this line cuts the held data group
        // short; the line then gives no bytes, so the held ones fit.
        const std::size_t keep = d.lead_tail && held_last_is_data_ ? tail_keeps(d.tail_char) : before;
        total = keep + d.size;
        holding_ = false;
    }
    if (d.tail || d.size == 0) {
        out.commit(total);
        return true;
    }
    held_size_ = d.last_is_data ? 3 : 0;
    out.commit(total - held_size_);
    held_last_is_data_ = d.last_is_data;
    holding_ = true;
    return false;
}

// Settles one chunk of a text section where it stands: the bytes of one data
// line, with the closing Ctrl-Z added to the chunk of the line that ended the
// data. The text rules only ever drop bytes, so the chunk is its own output.
// Gives the bytes it keeps.
std::size_t SectionDecoder::settle(unsigned char* chunk, std::size_t n, bool last)
{
    if (n > 0)
        last_byte_ = chunk[n - 1];
    if (last && closing_ctrl_z_ && last_byte_ != kCtrlZ) {
        chunk[n++] = kCtrlZ;
        last_byte_ = kCtrlZ;
    }
    return n == 0 ? 0 : text_.put_chunk(chunk, n, reinterpret_cast<char*>(chunk));
}

// A text section: each line is decoded behind the line before, which waits
// until this line shows whether a tail cuts it short, and is then settled.
template <class Sink> bool SectionDecoder::feed_text(std::string_view line, Sink& out)
{
    const std::size_t before = holding_ ? held_size_ : 0;
    // Room for the line's bytes and the closing Ctrl-Z.
    auto* at = reinterpret_cast<unsigned char*>(out.reserve_after(before, max_line_bytes(line.size()) + 1));
    const DecodedLine d = lines_.decode_line(line, at + before);
    malformed_ = malformed_ || d.malformed;
    if (holding_) {
        // A tail at the start of this line cuts the held line's last data
        // group short; a run keeps its bytes.
        if (d.lead_tail && held_last_is_data_)
            held_size_ -= 3 - tail_keeps(d.tail_char);
        holding_ = false;
        const std::size_t kept = settle(at, held_size_, false);
        // Dropped bytes leave a gap before this line's bytes (a lead tail
        // leaves none to move).
        if (kept != before && d.size > 0)
            std::memmove(at + kept, at + before, d.size);
        out.commit(kept);
        at += kept;
    }
    if (d.tail || d.size == 0) {
        out.commit(settle(at, d.size, true));
        return true;
    }
    held_size_ = d.size;
    held_last_is_data_ = d.last_is_data;
    holding_ = true;
    return false;
}

std::size_t SectionDecoder::feed_plain_lines(const unsigned char* lines, std::size_t count, OutFile& out)
{
    if (text_rules_)
        return feed_plain_text_lines(lines, count, out);
    // What feed() does for plain lines, without its tests for tails, short
    // lines and the ends of data, which such lines never meet: the lines'
    // bytes are decoded one after another behind the last data group of the
    // line before, and all but the last line's last group are settled. As
    // many lines go at once as the room left in the file's buffer takes, so
    // that it is handed over full.
    std::size_t done = 0;
    while (done < count) {
        const std::size_t before = holding_ ? held_size_ : 0;
        const std::size_t room = out.room() - std::min(out.room(), before + kScratch);
        const std::size_t fits = room / kPlainLineBytes;
        const std::size_t batch = std::min(count - done, fits > 0 ? fits : kMostLinesAtOnce);
        auto* at = reinterpret_cast<unsigned char*>(out.reserve_after(before, batch * kPlainLineBytes + kScratch));
        const std::size_t k = lines_.decode_lines(lines + done * InFile::kDataLineBytes, batch, at + before);
        if (k == 0)
            break;
        out.commit(before + k * kPlainLineBytes - 3);
        held_size_ = 3;
        held_last_is_data_ = true;
        holding_ = true;
        done += k;
        if (k < batch)
            break;
    }
    return done;
}

std::size_t SectionDecoder::feed_plain_text_lines(const unsigned char* lines, std::size_t count, OutFile& out)
{
    // A text section holds a whole line back, and the text rules work line
    // by line. The lines are decoded side by side behind the held one, as
    // many as the output buffer takes at once; when the text rules keep
    // every byte of them (no translation table and no CR pair, the common
    // case), all but the last are settled in one step. Otherwise each is
    // settled in turn and moved down over the bytes dropped before it.
    const std::size_t room = kBufferSize / 16 / kPlainLineBytes;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t before = holding_ ? held_size_ : 0;
        const std::size_t batch = std::min(count - done, room);
        auto* at = reinterpret_cast<unsigned char*>(out.reserve_after(before, batch * kPlainLineBytes + kScratch));
        const std::size_t k = lines_.decode_lines(lines + done * InFile::kDataLineBytes, batch, at + before);
        if (k == 0)
            break;
        // The held line and the new ones but the last, which is held next.
        const std::size_t settled = before + (k - 1) * kPlainLineBytes;
        std::size_t kept = settled;
        if (settled > 0 && text_.keeps_all(at, settled)) {
            last_byte_ = at[settled - 1];
            text_.passed(at, settled);
        } else {
            kept = holding_ ? settle(at, before, false) : 0;
            for (std::size_t j = 0; j + 1 < k; ++j) {
                unsigned char* line = at + before + j * kPlainLineBytes;
                if (at + kept != line)
                    std::memmove(at + kept, line, kPlainLineBytes);
                kept += settle(at + kept, kPlainLineBytes, false);
            }
            if (kept != settled)
                std::memmove(at + kept, at + settled, kPlainLineBytes);
        }
        out.commit(kept);
        held_size_ = kPlainLineBytes;
        held_last_is_data_ = true;
        holding_ = true;
        done += k;
        if (k < batch)
            break;
    }
    return done;
}

template <class Sink> bool SectionDecoder::feed_into(std::string_view line, Sink& out)
{
    return text_rules_ ? feed_text(line, out) : feed_bytes(line, out);
}

template <class Sink> void SectionDecoder::cut_short_into(Sink& out)
{
    if (holding_) {
        auto* at = reinterpret_cast<unsigned char*>(out.reserve_after(held_size_, 0));
        out.commit(text_rules_ ? settle(at, held_size_, false) : held_size_);
    }
    holding_ = false;
}

bool SectionDecoder::feed(std::string_view line, std::string& out)
{
    StagedString sink(out, stage_, stage_start_);
    return feed_into(line, sink);
}

bool SectionDecoder::feed(std::string_view line, OutFile& out) { return feed_into(line, out); }

void SectionDecoder::cut_short(std::string& out)
{
    StagedString sink(out, stage_, stage_start_);
    cut_short_into(sink);
}

void SectionDecoder::cut_short(OutFile& out) { cut_short_into(out); }

} // namespace bag
