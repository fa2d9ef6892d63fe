// The temporary files of a run, known by name so that a termination signal
// can remove them. The list is fixed in size and is read by the signal
// handler with nothing but unlink(), which is safe there.
#pragma once

#include <string>

namespace bag {

// Keeps one temporary file in the list for as long as it lives. A path too
// long for the list, or a full list, is simply not kept.
class TempFileGuard {
public:
    explicit TempFileGuard(const std::string& path);
    ~TempFileGuard();
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    int slot_ = -1;
};

// Removes every file in the list. Safe to call from a signal handler.
void remove_temp_files() noexcept;

} // namespace bag
