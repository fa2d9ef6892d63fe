// Building the message cache from a message file.
#include "messages/message_cache.h"

#include <array>
#include <cstdint>
#include <vector>

#include "messages/message_file.h"
#include "messages/message_set.h"

namespace messages {

namespace {

void append_section(std::string& out, const std::string& bytes)
{
    append_word(out, static_cast<int>(bytes.size()));
    out += bytes;
}

} // namespace

std::string build_message_cache(std::string_view message_file, int pool_bound)
{
    // The pool takes 2 * (pool_bound + 1) bytes, and its size must fit the 16-bit count in front
    // of the section: 16382 gives 32766, while 16383 would give 32768.
    if (pool_bound < 1 || 2L * (pool_bound + 1) > kMaxWord)
        throw CompileError("the pool's upper bound must be 1 to 16382");
    const MessageFile file = read_message_file(message_file);

    std::string pool(2 * static_cast<std::size_t>(pool_bound + 1), '\0');
    // Bytes 0 and 1 are kept for the fill mark, so the first text starts at 2 and a negated offset
    // is never 0.
    int fill = 2;
    std::array<std::string, 2> tables;
    for (std::size_t m = 0; m < 2; ++m) {
        // Entry 0, the index words, and the two entries of 0 that the
        // installer adds when it loads an index from the file.
        std::vector<std::int16_t> table {static_cast<std::int16_t>(file.index_offset[m])};
        table.insert(table.end(), file.index[m].begin(), file.index[m].end());
        table.insert(table.end(), {0, 0});
        // Entry 0 shifts the pairs by one: pair 0, message 1, has its position in table[1] and its
        // length in table[2].
        for (std::size_t pair = 0; 2 * pair + 2 < table.size(); ++pair) {
            auto it = file.texts.find({static_cast<int>(m) + 1, static_cast<int>(pair) + 1});
            if (it == file.texts.end())
                continue;
            const std::string& text = it->second;
            const long room = static_cast<long>(pool.size()) - fill;
            // One byte must stay free, so with 12 bytes left a text of 11 goes in and one of 12
            // does not. The loop goes on because a shorter later text may still fit.
            if (room < static_cast<long>(text.size()) + 1)
                continue;
            pool.replace(static_cast<std::size_t>(fill), text.size(), text);
            // Only the position changes; the length word stays as read. A text that was not pooled
            // keeps its positive position in the file.
            table[2 * pair + 1] = static_cast<std::int16_t>(-fill);
            fill += static_cast<int>(text.size());
        }
        for (std::int16_t w : table)
            append_word(tables[m], w);
    }
    // The mark is final only now, since both modules fill the same pool, module 1 first.
    std::string fill_word;
    append_word(fill_word, fill);
    pool.replace(0, 2, fill_word);

    std::string cache;
    append_section(cache, tables[0]);
    append_section(cache, tables[1]);
    append_section(cache, pool);
    if (cache.size() > kMaxCacheSize)
        throw CompileError("the cache would have " + std::to_string(cache.size()) +
                           " bytes; the installer reads at most 20000: choose a smaller pool");
    return cache;
}

} // namespace messages
