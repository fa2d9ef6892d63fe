// The pure parts of the message service: the pool's room rule, index
// entries, cache sections, and the insert and help rules.

#include <gtest/gtest.h>

#include <string>

#include "installer/helpers/text_helpers.h"
#include "installer/messages/message_tables.h"
#include "installer/messages/message_text.h"

namespace {

using installer::TextPool;

// Checks the rules beneath the message service on small hand-made strings, with no files involved.
// A cache splits into two index tables and a text pool; an index entry gives a text's position and
// length, and the pool packs texts one behind another. The insert and help rules then edit a
// fetched text in place. Most expected values are byte counts worked out by hand, so a change of
// layout or limit shows up here.
TEST(TextPool, PoolsATextOnlyWithOneByteToSpare)
{
    // Entries 0 to 4: 10 bytes, 8 of them free after the fill mark.
    TextPool pool(4);
    // The mark itself takes the first two bytes of the pool, so texts start at offset 2.
    EXPECT_EQ(pool.fill_mark(), 2);
    EXPECT_EQ(pool.add("12345678"), std::nullopt);   // needs 9
    EXPECT_EQ(pool.add("1234567"), 2);               // exactly 8
    EXPECT_EQ(pool.fill_mark(), 9);
    // One byte is left at mark 9, and a one-letter text needs two.
    EXPECT_EQ(pool.add("a"), std::nullopt);
    // An empty text needs only the spare byte, so it still fits and gets the current mark as its
    // offset.
    EXPECT_EQ(pool.add(""), 9);
    EXPECT_EQ(pool.text_at(2, 7), "1234567");
}

TEST(TextPool, ReadsOutsideThePoolGiveBlanks)
{
    TextPool pool(2);
    pool.add("ab");
    EXPECT_EQ(pool.text_at(2, 2), "ab");
    // The pool has 6 bytes: offsets 4 and 5 are unused zeros inside it, and 6 and 7 lie outside
    // and read as blanks.
    EXPECT_EQ(pool.text_at(4, 4), std::string("\0\0  ", 4));
    EXPECT_EQ(pool.text_at(30000, 3), "   ");
    EXPECT_EQ(pool.text_at(2, -1), "");
}

TEST(MessageTables, EntriesBeyondTheTableDoNotExist)
{
    // Offset 4, index words for two messages, two zeros.
    const installer::IndexTable table = installer::index_table_from(4, std::string("\x0A\x00\x03\x00\x00\x00\x00\x00", 8));
    // Word 0 is the offset, and message n has its position at word 2n - 1 and its length at word
    // 2n. Two zero words are added at the end, which is where message 3 looks.
    EXPECT_EQ(table, (installer::IndexTable {4, 10, 3, 0, 0, 0, 0}));
    EXPECT_TRUE(installer::find_entry(table, 1).exists());
    EXPECT_FALSE(installer::find_entry(table, 2).exists());
    EXPECT_FALSE(installer::find_entry(table, 3).exists());   // the added zeros
    EXPECT_FALSE(installer::find_entry(table, 4).exists());   // past the end
    EXPECT_FALSE(installer::find_entry(table, 0).exists());
    EXPECT_FALSE(installer::find_entry({4, 10, -3}, 1).exists());   // a negative length
}

// Only the tables in memory refer to the pool; a damaged file whose index
// does would show pool bytes that change as texts are pooled.
TEST(MessageTables, AFileCannotPointIntoThePool)
{
    const installer::IndexTable table =
        installer::index_table_from(4, std::string("\xFF\xFF\x03\x00\x0A\x00\x02\x00", 8));
    EXPECT_FALSE(installer::find_entry(table, 1).exists());
    EXPECT_TRUE(installer::find_entry(table, 2).exists());
}

TEST(MessageTables, ReadsTheThreeSectionsOfACache)
{
    // Each section starts with a length word that counts only the bytes after it: 4, 2 and 6 here,
    // which with the three length words makes 18.
    const std::string cache("\x04\x00\x04\x00\x0A\x00"      // table 1: offset 4, position 10
                            "\x02\x00\x1E\x00"              // table 2: offset 30
                            "\x06\x00\x04\x00" "ab\x00\x00", // pool, fill mark 4
                            18);
    auto tables = installer::read_cache(cache);
    ASSERT_TRUE(tables.has_value());
    EXPECT_EQ(tables->index1, (installer::IndexTable {4, 10}));
    EXPECT_EQ(tables->index2, (installer::IndexTable {30}));
    // The 6 bytes of the pool section are words 0 to 2, the mark included.
    EXPECT_EQ(tables->pool.upper_bound(), 2);
    EXPECT_EQ(tables->pool.fill_mark(), 4);
    EXPECT_EQ(tables->pool.text_at(2, 2), "ab");

    // A section running past the data, an odd length, a fill mark outside
    // the pool: each makes the cache unusable.
    for (std::size_t cut : {5u, 12u, 17u})
        EXPECT_FALSE(installer::read_cache(cache.substr(0, cut)).has_value()) << cut;
    std::string odd = cache;
    odd[0] = 3;
    EXPECT_FALSE(installer::read_cache(odd).has_value());
    std::string bad_fill = cache;
    // Byte 12 is the low byte of the fill mark, behind 6 + 4 bytes of tables and the pool's length
    // word. A mark of 7 lies beyond the 6-byte pool.
    bad_fill[12] = 7;
    EXPECT_FALSE(installer::read_cache(bad_fill).has_value());
}

// A text pooled later goes to the fill mark: a cached text at or beyond it
// would change as the program pools more.
TEST(MessageTables, ACachedTextLiesBelowThePoolsFillMark)
{
    const auto cache_with = [](char position, char length) {
        return std::string("\x06\x00\x04\x00", 4) + position + "\xFF" + length + std::string("\x00", 1) +
               std::string("\x02\x00\x1E\x00" "\x06\x00\x04\x00" "ab\x00\x00", 12);
    };
    EXPECT_TRUE(installer::read_cache(cache_with('\xFE', 2)).has_value());   // "ab" at 2
    EXPECT_FALSE(installer::read_cache(cache_with('\xFD', 2)).has_value());  // 3 and 4: past the mark
    EXPECT_FALSE(installer::read_cache(cache_with('\xFF', 2)).has_value());  // the fill mark itself
    EXPECT_TRUE(installer::read_cache(cache_with('\xFD', 0)).has_value());   // no message at all
}

TEST(MessageTables, OnlyTheFirst20000BytesOfACacheCount)
{
    // A pool section that ends just past 20000 bytes is not taken.
    std::string cache("\x02\x00\x04\x00\x02\x00\x04\x00", 8);
    // The two tables take 8 bytes and the pool's length word 2, so a pool of 19990 would end
    // exactly at 20000; this one is 19992.
    const int kPoolSize = 20000 - 8 - 2 + 2;
    cache += static_cast<char>(kPoolSize & 0xFF);
    cache += static_cast<char>(kPoolSize >> 8);
    cache += std::string("\x02\x00", 2) + std::string(static_cast<std::size_t>(kPoolSize - 2), '\0');
    EXPECT_FALSE(installer::read_cache(cache).has_value());
    cache.resize(cache.size() - 2);
    // Bytes 8 and 9 are the pool's length word. It must shrink along with the data, or the section
    // would run past the end and fail for that reason instead.
    cache[8] = static_cast<char>((kPoolSize - 2) & 0xFF);
    cache[9] = static_cast<char>((kPoolSize - 2) >> 8);
    EXPECT_TRUE(installer::read_cache(cache).has_value());
}

TEST(MessageText, InsertAndHelpRules)
{
    struct Case {
        std::string text, insert, expected;
    };
    const auto upper = [](std::string& t) { installer::upper_case_by_pairs(t, ""); };
    // A placeholder without its closing bracket is left alone, and the last case shows that
    // inserted text is not searched again.
    for (const auto& c : {Case {"Disk <INSERT>.", "2", "Disk 2."}, Case {"Disk <insert>.", "2", "Disk 2."},
                          Case {"<Insert><INSERT>", "x", "x<INSERT>"}, Case {"a<INSERT>b", "", "ab"},
                          Case {"<INSERT", "x", "<INSERT"}, Case {"no mark", "x", "no mark"},
                          Case {"<INSERT>", "<INSERT>", "<INSERT>"}}) {
        std::string text = c.text;
        installer::replace_insert(text, c.insert, upper);
        EXPECT_EQ(text, c.expected) << c.text;
    }

    struct HelpCase {
        std::string text, cut;
        std::optional<std::string> topic;
    };
    // The cut runs from the first (HELP= to the end of the text, and the topic loses only its last
    // character, so a second reference stays inside it. Unlike the insert, the mark must be in
    // capitals. No reference gives nullopt, which differs from an empty topic.
    for (const auto& c : {HelpCase {"Drive?(HELP=DRIVE)", "Drive?", "DRIVE"},
                          HelpCase {"A(HELP=x) B(HELP=y)", "A", "x) B(HELP=y"},
                          HelpCase {"A(HELP=", "A", ""}, HelpCase {"A(help=x)", "A(help=x)", std::nullopt},
                          HelpCase {"(HELP=T)", "", "T"}}) {
        std::string text = c.text;
        EXPECT_EQ(installer::cut_help(text), c.topic) << c.text;
        EXPECT_EQ(text, c.cut);
    }
}

TEST(MessageText, TheInsertSearchUsesTheNationalUpperCaseOnlyWhenNeeded)
{
    int calls = 0;
    const auto upper = [&calls](std::string& t) {
        ++calls;
        installer::upper_case_by_pairs(t, "\x87\x80");
    };
    std::string text = "no placeholder";
    installer::replace_insert(text, "x", upper);
    EXPECT_EQ(calls, 0);
    text = "\x87<insert>";
    installer::replace_insert(text, "x", upper);
    // The callback turns \x87 into \x80, but the result keeps \x87: the raised letters serve the
    // search only.
    EXPECT_EQ(text, "\x87x");
    EXPECT_EQ(calls, 1);
}

} // namespace
