// A fixed table of temporary file names. A slot is filled before it is
// marked used and marked free before it is cleared, so the handler never
// sees half a name.
#include "temp_files.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace bag {

namespace {

constexpr std::size_t kSlots = 8;
constexpr std::size_t kPathMax = 4096;

struct Slot {
    std::atomic<bool> used {false};
    char path[kPathMax] {};
};

std::array<Slot, kSlots> slots;

} // namespace

TempFileGuard::TempFileGuard(const std::string& path)
{
    if (path.size() >= kPathMax)
        return;
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (slots[i].used.load())
            continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].used.store(true);
        slot_ = static_cast<int>(i);
        return;
    }
}

TempFileGuard::~TempFileGuard()
{
    if (slot_ >= 0)
        slots[static_cast<std::size_t>(slot_)].used.store(false);
}

void remove_temp_files() noexcept
{
    for (Slot& slot : slots) {
        if (slot.used.load())
            ::unlink(slot.path);
    }
}

} // namespace bag
