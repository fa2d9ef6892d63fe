// The encoder's block scan and the section loop that reads a carried file
// in the 96-byte blocks the output depends on.
#include "bag/codec/encode.h"

#include <algorithm>
#include <bit>

#include "bag/codec/encode_vector.h"
#include "bag/codec/text_rules.h"

namespace bag {

namespace {

// Four bytes as one number, the first byte highest.
std::uint32_t load_big_endian(const unsigned char* p)
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = (word >> 24) | ((word >> 8) & 0xff00) | ((word << 8) & 0xff0000) | (word << 24);
    return word;
}

// Eight bytes as one number, the first byte highest.
std::uint64_t load_big_endian64(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        word = ((word & 0x00000000ffffffffULL) << 32) | ((word & 0xffffffff00000000ULL) >> 32);
        word = ((word & 0x0000ffff0000ffffULL) << 16) | ((word & 0xffff0000ffff0000ULL) >> 16);
        word = ((word & 0x00ff00ff00ff00ffULL) << 8) | ((word & 0xff00ff00ff00ff00ULL) >> 8);
    }
    return word;
}

// Writes the groups from `in` on (`avail` bytes there) in which no run
// can begin, at most `most` of them, and gives how many it wrote. Each
// group is read as one word with the byte after it, two groups a step
// while eight bytes can be read, so the last three bytes are left to the
// caller, as is a group whose first four bytes are equal (a run may begin
// there).
inline std::size_t put_plain_groups(const EncodeTable& table, const unsigned char* in, std::size_t avail,
                                    std::size_t most, char* out)
{
    const std::size_t room = avail >= 4 ? std::min(most, (avail - 1) / 3) : 0;
    std::size_t g = 0;
    const std::size_t pairs = avail >= 8 ? std::min(room, (avail - 2) / 3) / 2 * 2 : 0;
    for (; g < pairs; g += 2) {
        const std::uint64_t word = load_big_endian64(in + 3 * g);
        const std::uint64_t steps = word ^ (word >> 8);
        if (((steps >> 32) & 0xffffff) == 0 || ((steps >> 8) & 0xffffff) == 0)
            break;
        table.put_bits(static_cast<std::uint32_t>(word >> 40), out + kGroupChars * g);
        table.put_bits(static_cast<std::uint32_t>(word >> 16) & 0xffffff, out + kGroupChars * (g + 1));
    }
    for (; g < room; ++g) {
        const std::uint32_t word = load_big_endian(in + 3 * g);
        if (((word ^ (word >> 8)) & 0xffffff) == 0)
            break;   // four equal bytes: perhaps a run
        table.put_bits(word >> 8, out + kGroupChars * g);
    }
    return g;
}

// How many bytes from `in` on equal in[0], counting up to `most`: a run
// group begins there when they are kMinRun or more (a smaller count may
// stop short of the equal bytes).
inline std::size_t run_length(const unsigned char* in, std::size_t most)
{
    const unsigned char x = in[0];
    if (most < kMinRun || in[1] != x)
        return 1;
    std::size_t end = 2;
    // Eight bytes a step while they all equal x, then one at a time.
    const std::uint64_t all_x = x * 0x0101010101010101ULL;
    for (std::uint64_t word; end + 8 <= most; end += 8) {
        std::memcpy(&word, in + end, sizeof word);
        if (word != all_x)
            break;
    }
    while (end < most && in[end] == x)
        ++end;
    return end;
}

} // namespace

SectionEncoder::SectionEncoder(int offset, std::string_view line_end, CodecPath path)
    : table_(encode_table(offset)), offset_(offset), path_(runnable_codec_path(path)),
      line_end_size_(std::min<std::size_t>(line_end.size(), 2))
{
    std::memcpy(line_end_, line_end.data(), line_end_size_);
}

inline std::size_t SectionEncoder::put_careful_group(const unsigned char* in, std::size_t avail, char* out) const
{
    // A run ends at the end of the block at the latest, and one run group
    // takes at most 96 of its bytes: the rest of a longer run is looked at
    // afresh.
    const std::size_t run = run_length(in, std::min(avail, kMaxRun));
    if (run >= kMinRun) {
        const std::array<char, 4> chars = encode_run(in[0], run);
        std::memcpy(out, chars.data(), kGroupChars);
        return run;
    }
    table_.put_group(in[0], in[1], in[2], out);
    return 3;
}

inline std::size_t SectionEncoder::complete_pending(const unsigned char* block, std::size_t n, char*& out)
{
    std::size_t p = 0;
    while (held_ > 0 && p < n) {
        pending_[held_++] = block[p++];
        if (held_ == 3) {
            table_.put_group(pending_[0], pending_[1], pending_[2], out);
            out = next_group(out, groups_left_);
            held_ = 0;
        }
    }
    return p;
}

char* SectionEncoder::add_block(const unsigned char* block, std::size_t n, char* out)
{
    std::size_t p = complete_pending(block, n, out);
    const EncodeTable& table = table_;
    // A group begins at p. At most group starts the four bytes from there
    // are not all equal, which settles that no run begins there with a
    // single test; the groups up to the next start that needs a closer
    // look, or the end of the line, are written in a tight loop.
    std::size_t left = groups_left_;
    while (n - p >= 3) {
        // Four groups a step in vector registers first, where they can.
        if (left % 4 == 0) {
            p += encode_groups_vector(path_, block + p, n - p, offset_, {line_end_, line_end_size_}, left, out);
            if (n - p < 3)
                break;
        }
        // Where the vector way can go on, the tight loop only takes the
        // groups up to the vector's next chance: the next multiple of four
        // on the line, or the four in which a run may begin.
        const std::size_t stretch = path_ != CodecPath::plain ? (left % 4 == 0 ? 4 : left % 4) : left;
        const std::size_t g = put_plain_groups(table, block + p, n - p, stretch, out);
        p += 3 * g;
        out += kGroupChars * g;
        left -= g;
        if (left == 0) {
            out = end_line(out, left);
            continue;
        }
        if (n - p < 3)
            break;
        // One group the careful way: a run may begin here, or this is the
        // block's last group (too short for a run).
        p += put_careful_group(block + p, n - p, out);
        out = next_group(out, left);
    }
    groups_left_ = left;
    // The block ends inside this group (too short for a run): its bytes
    // stay pending.
    while (p < n)
        pending_[held_++] = block[p++];
    return out;
}

template <class EndOf>
char* SectionEncoder::add_stretch(const unsigned char* data, std::size_t n, EndOf end_of, char* out)
{
    std::size_t at = 0;
    while (at < n) {
        // With no group pending, groups in which no run can begin are
        // written the vector way on across the ends of blocks: a block end
        // matters only where a run may begin (a run stays inside its block),
        // and elsewhere the groups of a block's last bytes and the next
        // block's first are the same ones either way. Where that stops, the
        // rest of that block goes the careful way, as the block's own rest.
        if (held_ == 0) {
            at += encode_groups_vector(path_, data + at, n - at, offset_, {line_end_, line_end_size_},
                                       groups_left_, out);
            if (at == n)
                break;
        }
        const std::size_t block_end = end_of(at);
        out = add_block(data + at, block_end - at, out);
        at = block_end;
    }
    return out;
}

char* SectionEncoder::add_blocks(const unsigned char* data, std::size_t n, char* out)
{
    return add_stretch(data, n, [](std::size_t at) { return (at / kBlockBytes + 1) * kBlockBytes; },
                       out);
}

char* SectionEncoder::add_blocks(const unsigned char* data, std::span<const std::size_t> ends, char* out)
{
    std::size_t b = 0;
    const auto end_of = [&](std::size_t at) {
        while (ends[b] <= at)
            ++b;
        return ends[b];
    };
    return add_stretch(data, ends.empty() ? 0 : ends.back(), end_of, out);
}

char* SectionEncoder::finish(char* out)
{
    const std::size_t m = held_;
    if (m > 0) {
        for (std::size_t k = m; k < 3; ++k)
            pending_[k] = 0;
        table_.put_group(pending_[0], pending_[1], pending_[2], out);
        out = next_group(out, groups_left_);
    }
    *out++ = static_cast<char>(tail_for(static_cast<int>(m)));
    std::memcpy(out, line_end_, line_end_size_);
    out += line_end_size_;
    held_ = 0;
    groups_left_ = kLineChars / kGroupChars;
    return out;
}

std::size_t read_block(InFile& stream, unsigned char* buffer, std::int64_t n)
{
    if (n <= 0)
        return 0;
    return stream.read(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
}

std::int64_t file_length(InFile& stream)
{
    // A regular file's status tells its size in one call, which is where a
    // seek to the end would land. Other files, and files that say they are
    // empty (as the system's own pseudo-files do, whatever they hold), are
    // asked by seeking.
    const std::int64_t size = stream.regular_size();
    if (size > 0)
        return size;
    const std::int64_t here = stream.tell();
    if (here < 0 || !stream.seek_end())
        return -1;
    const std::int64_t length = stream.tell();
    if (length < 0 || !stream.seek(here))
        return -1;
    return length;
}

namespace {

// Scans one block into the bag's buffer.
void encode_block(SectionEncoder& encoder, const unsigned char* block, std::size_t n, OutFile& bag)
{
    char* const out = bag.reserve(SectionEncoder::max_output(n));
    bag.commit(static_cast<std::size_t>(encoder.add_block(block, n, out) - out));
}

// A text file: blocks of 96 characters as read (CR LF made LF), each with a
// CR put back before every LF and passed through the table. `length`
// starts as the file's size on disk and grows by every CR put back, while
// `consumed` grows by the bytes of each block after the CRs and the
// translation: the last blocks asked for may therefore be shorter than 96,
// which moves the block boundaries; stored bags were written with exactly
// these boundaries.
void encode_text(SectionEncoder& encoder, InFile& file, std::int64_t length, OutFile& bag,
                 const std::optional<XlateTable>& table)
{
    unsigned char expanded[2 * kBlockBytes + 16];   // the reader's scratch at the end
    // Blocks taken where they lie follow one another in the file's buffer,
    // and stay there until the careful read is called; a stretch of them is
    // encoded in one go. 128 blocks of at most 192
    // bytes give less output than the bag's buffer holds.
    std::array<std::size_t, 128> ends {};
    const unsigned char* start = nullptr;
    std::size_t count = 0;
    const auto encode_stretch = [&] {
        if (count == 0)
            return;
        char* const out = bag.reserve(SectionEncoder::max_output(ends[count - 1]));
        bag.commit(static_cast<std::size_t>(encoder.add_blocks(start, {ends.data(), count}, out) - out));
        count = 0;
    };
    std::int64_t consumed = 0;
    for (;;) {
        // The block read and its CRs put back in one step; most blocks of
        // a DOS text need no change at all and are taken where they lie.
        const std::int64_t want = std::min<std::int64_t>(kBlockBytes, length - consumed);
        std::size_t grown = 0;
        unsigned char* block = nullptr;
        std::size_t got = want > 0 ? file.read_text_in_place(block, static_cast<std::size_t>(want), grown) : 0;
        const bool in_place = got > 0;
        if (!in_place) {
            // The careful read may move the buffer's content.
            encode_stretch();
            block = expanded;
            got = want > 0 ? file.read_with_crs(expanded, static_cast<std::size_t>(want), grown) : 0;
        }
        length += static_cast<std::int64_t>(grown - got);
        const std::size_t c = table ? xlate_apply(*table, block, grown) : grown;
        consumed += static_cast<std::int64_t>(c);
        if (in_place) {
            if (count > 0 && block != start + ends[count - 1])
                encode_stretch();
            if (count == 0)
                start = block;
            ends[count++] = static_cast<std::size_t>(block - start) + c;
            // A block that the table cut short no longer meets the next.
            if (c != grown || count == ends.size())
                encode_stretch();
        } else {
            encode_block(encoder, block, c, bag);
        }
        if (c == 0 || consumed >= length)
            break;
    }
    encode_stretch();
}

// A binary file: blocks of 96 bytes, taken in runs of whole blocks straight
// from the file's buffer. A block that the buffer's end cuts is completed
// by a read of its own, so the blocks are the same as one read each would
// give.
void encode_binary(SectionEncoder& encoder, InFile& file, std::int64_t length, OutFile& bag)
{
    // As many blocks at once as the room left in the bag's buffer takes, so
    // that it is handed over full, and at most as fill half of it. The
    // most output of k blocks grows by the same for every block.
    constexpr std::size_t kBlocksAtOnce = kBufferSize / 2 / SectionEncoder::max_output(kBlockBytes);
    constexpr std::size_t kFixed = SectionEncoder::max_output(0);
    constexpr std::size_t kPerBlock = SectionEncoder::max_output(kBlockBytes) - kFixed;
    static_assert(kBlocksAtOnce > 0 && SectionEncoder::max_output(2 * kBlockBytes) == kFixed + 2 * kPerBlock);
    unsigned char block[kBlockBytes];
    std::int64_t consumed = 0;
    while (consumed < length) {
        const std::int64_t left = length - consumed;
        const std::size_t fit = bag.room() >= kFixed + kPerBlock ? (bag.room() - kFixed) / kPerBlock : kBlocksAtOnce;
        const std::size_t blocks = std::min(fit, kBlocksAtOnce);
        const unsigned char* data = nullptr;
        const std::size_t got =
            file.read_in_place(data, static_cast<std::size_t>(std::min<std::int64_t>(left, blocks * kBlockBytes)));
        if (got == 0)
            break;
        const std::size_t whole = got / kBlockBytes * kBlockBytes;
        if (whole > 0) {
            char* const start = bag.reserve(SectionEncoder::max_output(whole));
            char* out = start;
            out = encoder.add_blocks(data, whole, out);
            bag.commit(static_cast<std::size_t>(out - start));
            consumed += static_cast<std::int64_t>(whole);
        }
        if (got == whole)
            continue;
        // The rest is the start of one more block: the data end inside it, or
        // the buffer does.
        const std::size_t part = got - whole;
        std::memcpy(block, data + whole, part);
        const std::int64_t want = std::min<std::int64_t>(kBlockBytes, left - static_cast<std::int64_t>(whole));
        const std::size_t c = part + read_block(file, block + part, want - static_cast<std::int64_t>(part));
        encode_block(encoder, block, c, bag);
        consumed += static_cast<std::int64_t>(c);
        if (static_cast<std::int64_t>(c) < want)
            break;
    }
}

} // namespace

void encode_file(OutFile& bag, InFile& file, int record_type, int offset,
                 const std::optional<XlateTable>& table, CodecPath path)
{
    SectionEncoder encoder(offset, bag.line_end(), path);
    // 64-bit counts keep files of any size whole; a file whose length
    // cannot be told gives no blocks.
    const std::int64_t length = file_length(file);
    if (record_type == 1)
        encode_text(encoder, file, length, bag, table);
    else
        encode_binary(encoder, file, length, bag);
    char* const out = bag.reserve(SectionEncoder::kMaxFinish);
    bag.commit(static_cast<std::size_t>(encoder.finish(out) - out));
}

} // namespace bag
