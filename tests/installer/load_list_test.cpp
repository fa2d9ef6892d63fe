// LoadList: entry starts, width and the sorted order of the type-ahead keys
// for the shapes of list text the pick lists pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/lists/load_list.h"
#include "program_fixture.h"

namespace {

using installer::LoadList;

std::string with_prefix(const std::string& entries) { return ",\x7F" + entries; }

TEST(LoadList, StartsWidthAndSortedOrder)
{
    test_installer::ProgramFixture m; // the case-pair table turns \x81 into \x9A
    struct Case {
        const char* name;
        std::string entries;
        std::vector<std::uint16_t> starts;
        int width;
        std::vector<int> sorted;
    };
    const std::vector<Case> cases = {
        {"three letters", "A,B,C", {0, 2, 4}, 1, {1, 2, 3}},
        {"unsorted", "b,A,c", {0, 2, 4}, 1, {2, 1, 3}},
        {"case does not count", "banana,Apple", {0, 7}, 6, {2, 1}},
        {"a high character after the letters", "\xA4x,Zebra,apple", {0, 3, 9}, 5, {3, 2, 1}},
        {"national upper case", "\x81" "b,\x9A" "a", {0, 3}, 2, {2, 1}},
        {"leading separator opens an empty entry", ",A,B", {0, 1, 3}, 1, {1, 2, 3}},
        {"trailing separator opens none", "A,BB,", {0, 2}, 2, {1, 2}},
        {"two separators in a row: the empty entry sorts first", "A,,B", {0, 2, 3}, 1, {2, 1, 3}},
        {"keys are 20 characters, ties keep list order",
         "abcdefghijklmnopqrstZ,abcdefghijklmnopqrstA", {0, 22}, 21, {1, 2}},
        {"a tab goes to the next multiple of 8", "ab\tc,xyz", {0, 5}, 9, {1, 2}},
        {"no entries", "", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const installer::LoadedList got = LoadList(with_prefix(c.entries));
        EXPECT_EQ(got.starts, c.starts);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.sorted, c.sorted);
    }
}

TEST(LoadList, OtherSeparatorsAndTheCapacity)
{
    test_installer::ProgramFixture m;
    const installer::LoadedList multi = LoadList("<>\x7F" "one<>two<>three");
    EXPECT_EQ(multi.starts, (std::vector<std::uint16_t> {0, 5, 10}));
    EXPECT_EQ(multi.sorted, (std::vector<int> {1, 3, 2}));

    const installer::LoadedList cut = LoadList(with_prefix("A,B,C,D"), 2);
    EXPECT_EQ(cut.starts, (std::vector<std::uint16_t> {0, 2}));
    EXPECT_EQ(cut.sorted, (std::vector<int> {1, 2}));

    // Without the mark there are no entries; an empty separator makes the
    // whole text one entry.
    EXPECT_EQ(LoadList("A,B").count(), 0);
    EXPECT_EQ(LoadList("\x7F" "A,B").width, 3);
}

TEST(LoadList, OnlyTheFirst255EntriesAreSorted)
{
    test_installer::ProgramFixture m;
    std::string entries;
    for (int i = 300; i >= 1; --i)
        entries += std::to_string(i) + (i > 1 ? "," : "");
    const installer::LoadedList got = LoadList(with_prefix(entries));
    ASSERT_EQ(got.count(), 300);
    ASSERT_EQ(got.sorted.size(), 255u);
    EXPECT_EQ(got.starts[299], entries.size() - 1);
    // Entries 1 to 255 are the texts 300 down to 46; "100" sorts first.
    EXPECT_EQ(got.sorted.front(), 201);
    EXPECT_EQ(got.sorted.back(), 300 - 99 + 1); // "99"
}

} // namespace
