// The encoder's block scan and the section loop that reads a carried file
// in the 96-byte blocks the output depends on.
#include "encode.h"

#include <algorithm>

#include "text_rules.h"

namespace bag {

SectionEncoder::SectionEncoder(int offset) : alphabet_(group_alphabet(offset)) {}

void SectionEncoder::put_data_group(unsigned b0, unsigned b1, unsigned b2, std::string& out)
{
    const char chars[4] = {alphabet_[b0 >> 2], alphabet_[((b0 & 3) << 4) | (b1 >> 4)],
                           alphabet_[((b1 & 15) << 2) | (b2 >> 6)], alphabet_[b2 & 63]};
    put_group(chars, out);
}

void SectionEncoder::put_group(const char* chars, std::string& out)
{
    out.append(chars, kGroupChars);
    line_count_ += kGroupChars;
    if (line_count_ == kLineChars) {
        out.push_back('\n');
        line_count_ = 0;
    }
}

void SectionEncoder::add_block(const unsigned char* block, std::size_t n, std::string& out)
{
    std::size_t p = 0;
    // Finish a group that the previous block left pending: no run can begin
    // inside it.
    while (held_ > 0 && p < n) {
        pending_[static_cast<std::size_t>(held_++)] = block[p++];
        if (held_ == 3) {
            put_data_group(pending_[0], pending_[1], pending_[2], out);
            held_ = 0;
        }
    }
    while (p < n) {
        // A group begins at p. The run of bytes equal to block[p] ends at the
        // end of the block at the latest, and one run group takes at most 96
        // of them: the rest of a longer run is looked at afresh.
        const unsigned char x = block[p];
        std::size_t end = p + 1;
        const std::size_t limit = std::min(n, p + kMaxRun);
        while (end < limit && block[end] == x)
            ++end;
        const std::size_t run = end - p;
        if (run >= kMinRun) {
            auto chars = encode_run(x, run);
            put_group(chars.data(), out);
            p = end;
            continue;
        }
        if (n - p < 3) {
            // The block ends inside this group: keep its bytes pending.
            while (p < n)
                pending_[static_cast<std::size_t>(held_++)] = block[p++];
            return;
        }
        put_data_group(block[p], block[p + 1], block[p + 2], out);
        p += 3;
    }
}

void SectionEncoder::finish(std::string& out)
{
    const int m = held_;
    if (m > 0) {
        for (auto k = static_cast<std::size_t>(m); k < 3; ++k)
            pending_[k] = 0;
        put_data_group(pending_[0], pending_[1], pending_[2], out);
    }
    out.push_back(static_cast<char>(tail_for(m)));
    out.push_back('\n');
    held_ = 0;
    line_count_ = 0;
}

std::size_t read_block(InFile& stream, unsigned char* buffer, std::int64_t n)
{
    if (n <= 0)
        return 0;
    return stream.read(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
}

std::int64_t file_length(InFile& stream)
{
    const std::int64_t here = stream.tell();
    if (here < 0 || !stream.seek_end())
        return -1;
    const std::int64_t length = stream.tell();
    if (length < 0 || !stream.seek(here))
        return -1;
    return length;
}

void encode_file(OutFile& bag, InFile& file, int record_type, int offset,
                 const std::optional<XlateTable>& table)
{
    // The encoded text is handed to the bag in large pieces.
    constexpr std::size_t kFlushAt = std::size_t {1} << 16;
    const bool text = record_type == 1;
    SectionEncoder encoder(offset);
    std::string out;
    out.reserve(kFlushAt + 2 * kLineChars);
    unsigned char block[kBlockBytes];
    unsigned char expanded[2 * kBlockBytes];

    // Lengths count the bytes of the file for a binary file. For a text file
    // `length` starts as the file's size on disk and grows by every CR put
    // back, while `consumed` grows by the bytes of each block after the CRs
    // and the translation: the last blocks asked for may therefore be shorter
    // than 96, which moves the block boundaries exactly as the DOS tool did.
    // 64-bit counts keep files of any size whole.
    std::int64_t length = file_length(file);
    std::int64_t consumed = 0;
    for (;;) {
        const std::int64_t want = std::min<std::int64_t>(kBlockBytes, length - consumed);
        std::size_t c = read_block(file, block, want);
        const unsigned char* data = block;
        if (text) {
            const std::size_t grown = insert_crs(block, c, expanded);
            length += static_cast<std::int64_t>(grown - c);
            c = table ? xlate_apply(*table, expanded, grown) : grown;
            data = expanded;
        }
        consumed += static_cast<std::int64_t>(c);
        encoder.add_block(data, c, out);
        if (out.size() >= kFlushAt) {
            bag.write(out);
            out.clear();
        }
        if (c == 0 || consumed >= length)
            break;
    }
    encoder.finish(out);
    bag.write(out);
}

} // namespace bag
