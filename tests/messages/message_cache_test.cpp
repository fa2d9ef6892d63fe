// The message cache that the compiler writes: its sections, the pooled
// texts and the size limit.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "messages/message_cache.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"

namespace {

using messages::build_message_cache;
using messages::word_at;

struct Sections {
    std::vector<std::int16_t> table1, table2;
    std::string pool;
};

Sections split(const std::string& cache)
{
    Sections s;
    std::size_t at = 0;
    auto section = [&] {
        const auto n = static_cast<std::size_t>(word_at(cache, at));
        std::string bytes = cache.substr(at + 2, n);
        at += 2 + n;
        return bytes;
    };
    auto words = [](const std::string& bytes) {
        std::vector<std::int16_t> w;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            w.push_back(word_at(bytes, i));
        return w;
    };
    s.table1 = words(section());
    s.table2 = words(section());
    s.pool = section();
    EXPECT_EQ(at, cache.size());
    return s;
}

const std::string kFile = messages::build_message_file(
    messages::read_source("module 1\n1 \"AB\"\n2 \"CDEF\"\nmodule 2\n1 \"GHI\"\n", "s"));

TEST(MessageCache, HoldsTheTablesAsLoadedWithPooledTextsNegated)
{
    const Sections s = split(build_message_cache(kFile, 10));
    // Entry 0 is the index offset; then the index words and two zeros.
    EXPECT_EQ(s.table1, (std::vector<std::int16_t> {4, -2, 2, -4, 4, 0, 0}));
    EXPECT_EQ(s.table2, (std::vector<std::int16_t> {18, -8, 3, 0, 0}));
    ASSERT_EQ(s.pool.size(), 22u);   // entries 0 to 10
    EXPECT_EQ(word_at(s.pool, 0), 11);   // the fill mark
    EXPECT_EQ(s.pool.substr(2, 9), "ABCDEFGHI");
}

TEST(MessageCache, PoolsATextOnlyWithOneByteToSpare)
{
    // A pool of entries 0 to 3 has 6 bytes after the fill mark: "AB" (needs
    // 3) fits, then "CDEF" (needs 5 of the 4 left) does not, "GHI" (4) does.
    const Sections s = split(build_message_cache(kFile, 3));
    EXPECT_EQ(s.table1[1], -2);
    EXPECT_GT(s.table1[3], 0);
    EXPECT_EQ(s.table2[1], -4);
    EXPECT_EQ(word_at(s.pool, 0), 7);
}

TEST(MessageCache, RefusesACacheTheInstallerWouldNotReadWhole)
{
    EXPECT_THROW(build_message_cache(kFile, 10000), messages::CompileError);
    EXPECT_THROW(build_message_cache(kFile, 0), messages::CompileError);
    EXPECT_THROW(build_message_cache("junk"), messages::CompileError);
}

} // namespace
