/*
 * Checks the loading of a translation table from a file and its use on a text in place. The tests
 * start from a table that maps each byte to itself and change single entries, so a changed byte in
 * the result points to one entry. Loading gives an optional, and applying an empty one is a case
 * of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "bag/runtime/xlate.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

std::string identity_table()
{
    std::string t(256, '\0');
    // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
    for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(b)] = static_cast<char>(b);
    return t;
}

TEST(XlateLoad, NeedsAllOf256Bytes)
{
    TempDir dir;
    std::string table = identity_table();
    write_file(dir / "short.chc", table.substr(0, 255));
    write_file(dir / "exact.chc", table);
    write_file(dir / "long.chc", table + "trailing bytes are ignored");

    EXPECT_FALSE(bag::xlate_load(dir / "short.chc"));
    EXPECT_FALSE(bag::xlate_load(dir / "missing.chc"));
    EXPECT_FALSE(bag::xlate_load(dir.str()));   // a directory is no table
    EXPECT_TRUE(bag::xlate_load(dir / "exact.chc"));
    EXPECT_TRUE(bag::xlate_load(dir / "long.chc"));
}

TEST(XlateApply, MapsEntriesWith255StoredAs191AndZeroEndingTheText)
{
    TempDir dir;
    std::string table = identity_table();
    table['a'] = 'A';
    table['b'] = static_cast<char>(255);
    table['c'] = '\0';
    write_file(dir / "t.chc", table);
    auto loaded = bag::xlate_load(dir / "t.chc");
    ASSERT_TRUE(loaded);

    struct Case {
        std::string in, out;
    };
    // In "aacaa" the first two bytes become "AA", then 'c' maps to 0 and the rest is dropped.
    for (const Case& c : {Case {"xay", "xAy"},
                          Case {"b", "\xbf"},
                          Case {"aacaa", "AA"},          // mapped to 0: the text ends there
                          Case {std::string("a\0a", 3), "A"},  // a NUL ends the text
                          Case {"\xff\n", "\xbf\n"},
                          Case {"", ""}}) {
        std::string text = c.in;
        bag::xlate_apply(loaded, text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(XlateApply, WithoutATableChangesNothing)
{
    // The length is given because a plain literal would stop at the NUL; here the NUL must not cut
    // the text.
    std::string text("a\0b", 3);
    bag::xlate_apply(std::nullopt, text);
    EXPECT_EQ(text, std::string("a\0b", 3));
}

} // namespace
