// Laying out and taking apart the binary message file.
#include "messages/message_file.h"

#include <algorithm>

namespace messages {

namespace {

// Two words, the file offsets of the index of module 1 and of module 2. Module 1's index follows
// directly, so its offset is always 4.
constexpr std::size_t kHeaderSize = 4;

// The bytes of one module: its index and texts. Positions count from 2 at
// the index start.
std::string lay_out_module(int module, const std::vector<SourceMessage>& sorted)
{
    std::vector<const SourceMessage*> own;
    for (const auto& m : sorted)
        if (m.id.module == module)
            own.push_back(&m);
    // Message 1's pair is always written: its position word is the size of
    // the index, which the reader needs even when message 1 does not exist.
    const int count = own.empty() ? 1 : std::max(1, own.back()->id.number);
    const long index_size = 4L * count;
    if (index_size + 2 > kMaxWord)
        throw CompileError(own.back()->where + ": message number too high for module " + std::to_string(module) +
                           "'s index to fit in 32767 bytes");

    std::vector<int> position(static_cast<std::size_t>(count) + 1, 0);
    std::vector<int> length(static_cast<std::size_t>(count) + 1, 0);
    std::string texts;
    for (const auto* m : own) {
        const long pos = index_size + static_cast<long>(texts.size()) + 2;
        if (pos > kMaxWord || static_cast<long>(m->text.size()) > kMaxWord)
            throw CompileError(m->where + ": module " + std::to_string(module) +
                               "'s texts pass 32767 bytes from its index start");
        position[static_cast<std::size_t>(m->id.number)] = static_cast<int>(pos);
        length[static_cast<std::size_t>(m->id.number)] = static_cast<int>(m->text.size());
        texts += m->text;
    }
    position[1] = static_cast<int>(index_size + 2);

    std::string bytes;
    for (int n = 1; n <= count; ++n) {
        append_word(bytes, position[static_cast<std::size_t>(n)]);
        append_word(bytes, length[static_cast<std::size_t>(n)]);
    }
    return bytes + texts;
}

} // namespace

// Reads a signed word, low byte first: FFh FFh gives -1. The caller must make sure that both bytes
// exist.
std::int16_t word_at(std::string_view bytes, std::size_t offset)
{
    const auto lo = static_cast<unsigned char>(bytes[offset]);
    const auto hi = static_cast<unsigned char>(bytes[offset + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
}

// Writes the low 16 bits, low byte first, so a negative value comes back unchanged from word_at:
// -2 is stored as FEh FFh. Higher bits are dropped without notice, so callers check their ranges
// beforehand.
void append_word(std::string& bytes, int value)
{
    const auto v = static_cast<std::uint16_t>(value);
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
}

std::string build_message_file(std::vector<SourceMessage> sources)
{
    std::stable_sort(sources.begin(), sources.end(),
                     [](const SourceMessage& a, const SourceMessage& b) { return a.id < b.id; });
    for (std::size_t i = 1; i < sources.size(); ++i)
        if (sources[i].id == sources[i - 1].id)
            throw CompileError(sources[i].where + ": message (" + std::to_string(sources[i].id.module) + "," +
                               std::to_string(sources[i].id.number) + ") is given again; first at " +
                               sources[i - 1].where);

    const std::string first = lay_out_module(1, sources);
    const std::string second = lay_out_module(2, sources);
    const std::size_t second_offset = kHeaderSize + first.size();
    if (second_offset > kMaxWord) {
        auto last = std::find_if(sources.rbegin(), sources.rend(), [](const auto& m) { return m.id.module == 1; });
        throw CompileError(last->where + ": module 1 is too long for module 2's index to start within 32767 bytes");
    }
    std::string file;
    append_word(file, static_cast<int>(kHeaderSize));
    append_word(file, static_cast<int>(second_offset));
    return file + first + second;
}

MessageFile read_message_file(std::string_view bytes)
{
    auto fail = [](const std::string& what) -> CompileError { return CompileError("not a message file: " + what); };
    if (bytes.size() < kHeaderSize)
        throw fail("shorter than its header");
    MessageFile file;
    for (int m = 0; m < 2; ++m) {
        const int offset = word_at(bytes, 2 * static_cast<std::size_t>(m));
        // The 2 bytes added make sure that the first index word, read next, is inside the file.
        if (offset < 0 || static_cast<std::size_t>(offset) + 2 > bytes.size())
            throw fail("module " + std::to_string(m + 1) + "'s index offset lies outside the file");
        // The first word is message 1's position, which equals the index size plus 2. A value of
        // 14 therefore means 12 bytes of index, six words or three pairs; 2 means an empty index.
        const int size_word = word_at(bytes, static_cast<std::size_t>(offset));
        if (size_word < 2 || static_cast<std::size_t>(offset + size_word - 2) > bytes.size())
            throw fail("module " + std::to_string(m + 1) + "'s index does not fit in the file");
        auto& index = file.index[static_cast<std::size_t>(m)];
        for (int i = 0; i + 2 <= size_word - 2; i += 2)
            index.push_back(word_at(bytes, static_cast<std::size_t>(offset + i)));
        file.index_offset[static_cast<std::size_t>(m)] = offset;
        // The words are kept in `index` even where no text is recorded, so the caller can copy the
        // index as it stands. A last word without a partner is not taken as a pair.
        for (std::size_t pair = 0; 2 * pair + 1 < index.size(); ++pair) {
            const int position = index[2 * pair];
            const int length = index[2 * pair + 1];
            if (position <= 0 || length <= 0)
                continue;
            // Positions count from 2 at the index start: with offset 4, position 14 is byte 16,
            // right behind a header of 4 bytes and an index of 12.
            const std::size_t start = static_cast<std::size_t>(offset + position - 2);
            if (start + static_cast<std::size_t>(length) > bytes.size())
                throw fail("message (" + std::to_string(m + 1) + "," + std::to_string(pair + 1) +
                           ") runs past the end of the file");
            file.texts[{m + 1, static_cast<int>(pair) + 1}] = std::string(bytes.substr(start, static_cast<std::size_t>(length)));
        }
    }
    return file;
}

} // namespace messages
