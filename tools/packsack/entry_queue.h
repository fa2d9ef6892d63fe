// The entries of one bag, in the order of the list, in bounded memory:
// the first ones are kept in memory, and once they fill their share the
// rest wait in a temporary file without a name, which goes with the run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "bag/runtime/envelope.h"

namespace packsack {

class EntryQueue {
public:
    EntryQueue() = default;
    ~EntryQueue();
    EntryQueue(EntryQueue&& other) noexcept;
    EntryQueue& operator=(EntryQueue&&) = delete;
    EntryQueue(const EntryQueue&) = delete;
    EntryQueue& operator=(const EntryQueue&) = delete;

    // Adds an entry, split at every '*' as bag::EntryList does. Gives false
    // when the temporary file could not be made or written.
    bool add(std::string_view entry);
    bool empty() const { return memory_.empty() && pending_ == 0; }
    // Removes and gives the first entry. Only call when not empty().
    std::string take();

    // Entry text kept in memory at the most.
    static constexpr std::size_t kMemoryShare = std::size_t {1} << 20;

private:
    bag::EntryList memory_;
    std::size_t memory_size_ = 0;
    std::FILE* spill_ = nullptr;
    std::size_t pending_ = 0;   // entries in the file not yet taken
    bool reading_ = false;      // the file has been turned round for reading
};

} // namespace packsack
