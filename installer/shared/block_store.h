// The block store: sixteen numbered slots, each holding a string or a copy
// of a memory block, so that boxes, the message service and the prompt
// string stack can park data and fetch it back by slot number.
//
// A memory block is named by a descriptor, a pointer and a size (a span of
// bytes). Slots are numbered 1 to 16 and taken lowest first. A store while
// every slot is in use is fatal: the store hands the message of a full work
// space to the fatal handler, which shows it and ends the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_id.h"

namespace installer {

// Where a memory block lies and how many bytes it has.
using BlockDescriptor = std::span<const std::byte>;
// Where a memory block is to be copied back to, and how much room it has.
using BlockDestination = std::span<std::byte>;

// A descriptor of any contiguous array, such as a table of 16-bit words.
template <typename T>
BlockDescriptor block_of(const std::vector<T>& v)
{
    return std::as_bytes(std::span<const T>(v));
}
template <typename T>
BlockDestination block_of(std::vector<T>& v)
{
    return std::as_writable_bytes(std::span<T>(v));
}

class BlockStore {
public:
    static constexpr int kSlots = 16;

    // Shows a message and ends the program. It must not return; if it
    // does, the store stops the process itself.
    using FatalHandler = std::function<void(messages::MessageId message)>;

    BlockStore();
    explicit BlockStore(FatalHandler fatal);

    void set_fatal_handler(FatalHandler fatal) { fatal_ = std::move(fatal); }

    // Stores the string `data` in the lowest free slot and gives its number.
    int store(std::string_view data);
    // Stores a copy of the memory block in the lowest free slot.
    int store_block(BlockDescriptor block);

    // The string in `slot`, which is then freed; nothing when the slot is
    // free (or not a slot number).
    std::optional<std::string> take(int slot);
    // Frees `slot`; a free slot or a number outside 1 to 16 is left alone.
    void free(int slot);

    // Copies the slot's bytes to `dest` and frees the slot. The slot's stored
    // size is copied, but never more than `dest` has room for. Gives the
    // number of bytes copied; nothing is copied from a free slot.
    std::size_t take_block(int slot, BlockDestination dest);
    // As take_block, but the slot is kept.
    std::size_t copy_block(int slot, BlockDestination dest);
    // Copies the block into the occupied `slot` in place. The stored size is
    // not changed and bytes beyond it are not written: a longer block is cut.
    void overwrite(int slot, BlockDescriptor block);
    // A descriptor of the slot's own data: its first data byte and its stored
    // size. Nothing for a free slot.
    std::optional<BlockDescriptor> info(int slot) const;

    bool in_use(int slot) const { return valid(slot) && slots_[index(slot)].has_value(); }

private:
    static bool valid(int slot) { return slot >= 1 && slot <= kSlots; }
    static std::size_t index(int slot) { return static_cast<std::size_t>(slot - 1); }
    int store_bytes(const std::byte* data, std::size_t size);

    std::array<std::optional<std::vector<std::byte>>, kSlots> slots_ {};
    FatalHandler fatal_;
};

} // namespace installer
