// The entry queue: an EntryList in memory, then a temporary file of
// entries, each followed by '*'.
#include "tools/packsack/entry_queue.h"

#include <utility>

namespace packsack {

EntryQueue::~EntryQueue()
{
    if (spill_ != nullptr)
        std::fclose(spill_);
}

EntryQueue::EntryQueue(EntryQueue&& other) noexcept
    : memory_(std::move(other.memory_)), memory_size_(other.memory_size_),
      spill_(std::exchange(other.spill_, nullptr)), pending_(std::exchange(other.pending_, 0)),
      reading_(other.reading_)
{
}

bool EntryQueue::add(std::string_view entry)
{
    if (spill_ == nullptr && memory_size_ + entry.size() + 1 <= kMemoryShare) {
        memory_.add(entry);
        memory_size_ += entry.size() + 1;
        return true;
    }
    // tmpfile() gives a file that is removed when it is closed, also when
    // the run ends any other way.
    if (spill_ == nullptr && (spill_ = std::tmpfile()) == nullptr)
        return false;
    if (std::fwrite(entry.data(), 1, entry.size(), spill_) != entry.size() || std::fputc('*', spill_) == EOF)
        return false;
    for (char c : entry)
        pending_ += c == '*' ? 1 : 0;
    ++pending_;
    return true;
}

std::string EntryQueue::take()
{
    if (!memory_.empty())
        return memory_.take();
    if (!reading_) {
        std::fflush(spill_);
        std::rewind(spill_);
        reading_ = true;
    }
    std::string entry;
    for (int c = std::fgetc(spill_); c != EOF && c != '*'; c = std::fgetc(spill_))
        entry.push_back(static_cast<char>(c));
    --pending_;
    return entry;
}

} // namespace packsack
