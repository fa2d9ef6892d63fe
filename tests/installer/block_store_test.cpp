// The block store: slot order, the fatal seventeenth store, strings and
// memory blocks copied in and back.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "installer/shared/block_store.h"
#include "messages/message_names.h"

namespace {

using installer::block_of;
using installer::BlockStore;

// The fatal handler of a test throws, so the test sees the fatal end.
struct Fatal : std::runtime_error {
    explicit Fatal(messages::MessageId m) : std::runtime_error("fatal"), message(m) {}
    // Kept beside the fixed what() text so that a test can compare the id which the store
    // reported.
    messages::MessageId message;
};

// The handler leaves by throwing, so control does not return into the store after a fatal message.
// A test that expects one has to catch Fatal itself.
BlockStore make_store()
{
    return BlockStore([](messages::MessageId message) { throw Fatal(message); });
}

TEST(BlockStore, SlotsAreTakenLowestFirst)
{
    auto store = make_store();
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(store.store(std::to_string(i)), i);
    store.free(5);
    EXPECT_EQ(store.store("again"), 5);
    EXPECT_EQ(store.take(5), "again");
    EXPECT_EQ(store.take(16), "16");
    // The two fetches above released slots 5 and 16, so both are free here and the lower one wins.
    EXPECT_EQ(store.store("x"), 5);
}

TEST(BlockStore, ASeventeenthStoreIsFatalWithTheMessageOfAFullWorkSpace)
{
    auto store = make_store();
    for (int i = 1; i <= 16; ++i)
        store.store("");
    try {
        // Strings filled the store and a block overflows it: both kinds draw on the same sixteen
        // slots and end in the same handler.
        store.store_block(block_of(std::vector<std::int16_t>(4)));
        FAIL() << "no fatal end";
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message, msg::kWorkSpaceFull);
    }
}

TEST(BlockStore, AnEmptyStringHoldsItsSlotUntilFreed)
{
    auto store = make_store();
    EXPECT_EQ(store.store(""), 1);
    EXPECT_TRUE(store.in_use(1));
    EXPECT_EQ(store.store("b"), 2);
    // An engaged but empty result means a stored empty string; std::nullopt on the next fetch
    // means a free slot.
    EXPECT_EQ(store.take(1), "");
    EXPECT_EQ(store.take(1), std::nullopt);   // freed by the fetch
}

TEST(BlockStore, StringsKeepEveryByte)
{
    auto store = make_store();
    // The explicit length is needed because the literal holds a zero byte; without it the string
    // would end after the "a".
    const std::string data("a\0\xFF\r\n", 5);
    int slot = store.store(data);
    EXPECT_EQ(store.take(slot), data);
}

TEST(BlockStore, CopyKeepsTheSlotTakeFreesIt)
{
    auto store = make_store();
    const std::vector<std::int16_t> table {1, -2, 300, 32767};
    int slot = store.store_block(block_of(table));
    std::vector<std::int16_t> back(4);
    // Sizes are counted in bytes: four 16-bit values make 8.
    EXPECT_EQ(store.copy_block(slot, block_of(back)), 8u);
    EXPECT_EQ(back, table);
    back.assign(4, 0);
    EXPECT_EQ(store.copy_block(slot, block_of(back)), 8u);
    EXPECT_EQ(back, table);
    back.assign(4, 0);
    EXPECT_EQ(store.take_block(slot, block_of(back)), 8u);
    EXPECT_EQ(back, table);
    back.assign(4, 9);
    EXPECT_EQ(store.copy_block(slot, block_of(back)), 0u);
    EXPECT_EQ(back, std::vector<std::int16_t>(4, 9));   // a free slot copies nothing
}

TEST(BlockStore, CopyBackUsesTheStoredSizeButNeverOverrunsTheDestination)
{
    auto store = make_store();
    int slot = store.store_block(block_of(std::vector<std::int16_t> {1, 2, 3}));
    std::vector<std::int16_t> wider(5, 0);
    // Only the 6 stored bytes are copied into the 10-byte destination, so its last two values keep
    // their zeros.
    EXPECT_EQ(store.copy_block(slot, block_of(wider)), 6u);
    EXPECT_EQ(wider, (std::vector<std::int16_t> {1, 2, 3, 0, 0}));
    std::vector<std::int16_t> narrower(2, 0);
    EXPECT_EQ(store.copy_block(slot, block_of(narrower)), 4u);
    EXPECT_EQ(narrower, (std::vector<std::int16_t> {1, 2}));
}

TEST(BlockStore, OverwriteKeepsTheStoredSize)
{
    auto store = make_store();
    int slot = store.store_block(block_of(std::vector<std::int16_t> {1, 2, 3}));
    // Two bytes go over the first value and the other four stay, so {1, 2, 3} becomes {7, 2, 3}
    // and the size is still 6.
    store.overwrite(slot, block_of(std::vector<std::int16_t> {7}));
    std::vector<std::int16_t> back(3, 0);
    EXPECT_EQ(store.copy_block(slot, block_of(back)), 6u);
    EXPECT_EQ(back, (std::vector<std::int16_t> {7, 2, 3}));
    // A longer block is cut to the stored size.
    store.overwrite(slot, block_of(std::vector<std::int16_t> {4, 5, 6, 8}));
    auto info = store.info(slot);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->size(), 6u);
    // A block can be fetched as a string of its raw bytes, low byte of each value first: 4, 5 and
    // 6 fill the 6 bytes and the 8 was cut off.
    EXPECT_EQ(store.take(slot), std::string("\x04\x00\x05\x00\x06\x00", 6));
}

TEST(BlockStore, InfoDescribesTheSlotsOwnData)
{
    auto store = make_store();
    int slot = store.store("abc");
    auto info = store.info(slot);
    ASSERT_TRUE(info.has_value());
    // The text is built from pointer and size, as the view promises no closing zero. It is read
    // before the slot is freed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->data()), info->size()), "abc");
    store.free(slot);
    EXPECT_EQ(store.info(slot), std::nullopt);
}

TEST(BlockStore, BadSlotNumbersDoNothing)
{
    auto store = make_store();
    store.store("one");
    std::vector<std::int16_t> back(1, 5);
    // The numbers just outside 1 to 16 on both sides, and two further out.
    for (int slot : {0, -1, 17, 1000}) {
        EXPECT_EQ(store.take(slot), std::nullopt);
        EXPECT_EQ(store.copy_block(slot, block_of(back)), 0u);
        EXPECT_EQ(store.take_block(slot, block_of(back)), 0u);
        store.overwrite(slot, block_of(back));
        store.free(slot);
        EXPECT_EQ(store.info(slot), std::nullopt);
    }
    // The 5 shows that no call wrote to the destination, and slot 1 that no overwrite or free
    // strayed into a used slot.
    EXPECT_EQ(back[0], 5);
    EXPECT_EQ(store.take(1), "one");
}

} // namespace
