// Decoding data lines group by group through a table of 6-bit values, and
// the section decoder that holds back each line's bytes for its tail.
#include "decode.h"

#include <cstring>
#include <utility>

#include "dos_file.h"
#include "envelope.h"

namespace bag {

DecodedLine LineDecoder::decode_line(std::string_view line, unsigned char* out) const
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
            const unsigned v0 = values_[s[i]], v1 = values_[s[i + 1]];
            const unsigned v2 = values_[s[i + 2]], v3 = values_[s[i + 3]];
            const unsigned char bytes[3] = {
                static_cast<unsigned char>((v0 << 2) | (v1 >> 4)),
                static_cast<unsigned char>(((v1 & 15) << 4) | (v2 >> 2)),
                static_cast<unsigned char>(((v2 & 3) << 6) | v3)};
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

SectionDecoder::SectionDecoder(int offset, const std::optional<XlateTable>& table)
    : lines_(offset), text_(table)
{
    // Room for the longest line that the reader takes at once, plus the
    // closing Ctrl-Z; a longer line passed in makes the buffers grow.
    current_.resize(max_line_bytes(kEnvelopeLineLimit) + 1);
    held_.resize(current_.size());
}

void SectionDecoder::start(std::string_view record_type)
{
    text_rules_ = record_type.starts_with("TYPE1");
    closing_ctrl_z_ = record_type == "TYPE1";
    text_.restart();
    holding_ = false;
    held_size_ = 0;
    last_byte_ = -1;
    malformed_ = false;
}

unsigned char* SectionDecoder::room(std::vector<unsigned char>& buffer, std::size_t n)
{
    if (buffer.size() < n)
        buffer.resize(n);
    return buffer.data();
}

// Writes one chunk: the bytes of one data line, with the closing Ctrl-Z
// added to the chunk of the line that ended the data.
void SectionDecoder::settle(unsigned char* chunk, std::size_t n, bool last, std::string& out)
{
    if (n > 0)
        last_byte_ = chunk[n - 1];
    if (last && closing_ctrl_z_ && last_byte_ != kCtrlZ) {
        chunk[n++] = kCtrlZ;
        last_byte_ = kCtrlZ;
    }
    if (text_rules_)
        text_.put_chunk(chunk, n, out);
    else
        out.append(reinterpret_cast<const char*>(chunk), n);
}

bool SectionDecoder::feed(std::string_view line, std::string& out)
{
    unsigned char* chunk = room(current_, max_line_bytes(line.size()) + 1);
    const DecodedLine d = lines_.decode_line(line, chunk);
    malformed_ = malformed_ || d.malformed;

    if (holding_) {
        // The line before is settled now: a tail at the start of this line
        // cuts its last data group short; a run keeps its bytes.
        if (d.lead_tail && held_last_is_data_)
            held_size_ -= 3 - tail_keeps(d.tail_char);
        holding_ = false;
        settle(held_.data(), held_size_, false, out);
    }
    if (d.tail || d.size == 0) {
        settle(chunk, d.size, true, out);
        return true;
    }
    std::swap(current_, held_);
    held_size_ = d.size;
    held_last_is_data_ = d.last_is_data;
    holding_ = true;
    return false;
}

void SectionDecoder::cut_short(std::string& out)
{
    if (holding_)
        settle(held_.data(), held_size_, false, out);
    holding_ = false;
}

} // namespace bag
