// The sixteen slots of the block store and their copy-in and copy-back
// operations.
#include "installer/shared/block_store.h"

#include <algorithm>
#include <cstdlib>

#include "messages/message_names.h"

namespace installer {

BlockStore::BlockStore() = default;

BlockStore::BlockStore(FatalHandler fatal) : fatal_(std::move(fatal)) {}

int BlockStore::store(std::string_view data)
{
    return store_bytes(reinterpret_cast<const std::byte*>(data.data()), data.size());
}

int BlockStore::store_block(BlockDescriptor block) { return store_bytes(block.data(), block.size()); }

int BlockStore::store_bytes(const std::byte* data, std::size_t size)
{
    auto free_slot = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s.has_value(); });
    if (free_slot == slots_.end()) {
        if (fatal_)
            fatal_(msg::kWorkSpaceFull);
        // The handler ends the program; a store must never go on without a
        // slot, so the process stops here if it did not.
        std::abort();
    }
    free_slot->emplace(data, data + size);
    return static_cast<int>(free_slot - slots_.begin()) + 1;
}

std::optional<std::string> BlockStore::take(int slot)
{
    if (!in_use(slot))
        return std::nullopt;
    const auto& bytes = *slots_[index(slot)];
    std::string data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    free(slot);
    return data;
}

void BlockStore::free(int slot)
{
    if (valid(slot))
        slots_[index(slot)].reset();
}

std::size_t BlockStore::take_block(int slot, BlockDestination dest)
{
    std::size_t copied = copy_block(slot, dest);
    free(slot);
    return copied;
}

std::size_t BlockStore::copy_block(int slot, BlockDestination dest)
{
    if (!in_use(slot))
        return 0;
    const auto& bytes = *slots_[index(slot)];
    const std::size_t n = std::min(bytes.size(), dest.size());
    std::copy_n(bytes.begin(), n, dest.begin());
    return n;
}

void BlockStore::overwrite(int slot, BlockDescriptor block)
{
    if (!in_use(slot))
        return;
    auto& bytes = *slots_[index(slot)];
    std::copy_n(block.begin(), std::min(bytes.size(), block.size()), bytes.begin());
}

std::optional<BlockDescriptor> BlockStore::info(int slot) const
{
    if (!in_use(slot))
        return std::nullopt;
    return BlockDescriptor(*slots_[index(slot)]);
}

} // namespace installer
