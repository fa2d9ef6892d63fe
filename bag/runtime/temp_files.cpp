// Temporary names, the run's table of them and the removal of leftovers.
#include "bag/runtime/temp_files.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/dos_file.h"

namespace bag {

namespace {

constexpr std::size_t kRandomChars = 6;

// A run has at most a few temporary files open at once (a carried file,
// "uxed.txt", a memo and its copy); a file made while the table is full
// is still made, only not removed on the way out.
constexpr std::size_t kSlots = 16;
constexpr std::size_t kPathMax = 4096;

struct Slot {
    // 0 free, 1 being filled in or emptied, 2 holding a name to remove.
    std::atomic<int> state {0};
    char path[kPathMax];
};

std::array<Slot, kSlots> slots;

static_assert(std::atomic<int>::is_always_lock_free, "the table must be usable from a signal handler");

void remember(const std::string& path)
{
    if (path.size() >= kPathMax)
        return;
    for (Slot& slot : slots) {
        int expected = 0;
        if (slot.state.compare_exchange_strong(expected, 1)) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.state.store(2);
            return;
        }
    }
}

std::string temp_name(const std::string& dir)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random {std::random_device {}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    // The tools never fork, so the process id is asked once.
    static const std::string pid = std::to_string(::getpid());
    std::string name = dir + kTempPrefix + pid + ".";
    for (std::size_t i = 0; i < kRandomChars; ++i)
        name += kChars[pick(random)];
    return name;
}

// The process id in a temporary file's name, or 0 when the name is not
// one that make_temp_file() gives.
pid_t pid_in_name(std::string_view name)
{
    const std::string_view prefix = kTempPrefix;
    if (!name.starts_with(prefix))
        return 0;
    name.remove_prefix(prefix.size());
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || name.size() - dot - 1 != kRandomChars || dot > 9)
        return 0;
    pid_t pid = 0;
    for (char c : name.substr(0, dot)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

std::string make_temp_file(const std::string& dir, const std::function<int(const std::string&)>& create,
                           int& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temp_name(dir);
        error = create(name);
        if (error == 0) {
            remember(name);
            return name;
        }
        if (error != EEXIST)
            return {};
    }
    return {};
}

void remember_temp_file(const std::string& path) { remember(path); }

bool is_temp_name(std::string_view name) { return pid_in_name(name) > 0; }

void forget_temp_file(const std::string& path)
{
    for (Slot& slot : slots) {
        int expected = 2;
        if (slot.state.load() == 2 && path == slot.path && slot.state.compare_exchange_strong(expected, 1))
            slot.state.store(0);
    }
}

void remove_own_temp_files() noexcept
{
    for (Slot& slot : slots) {
        int expected = 2;
        if (slot.state.compare_exchange_strong(expected, 1)) {
            ::unlink(slot.path);
            slot.state.store(0);
        }
    }
}

void remove_stale_temp_files(const std::string& dir)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return;
    while (const dirent* e = ::readdir(d)) {
        const pid_t pid = pid_in_name(e->d_name);
        if (pid <= 0 || pid == ::getpid() || !process_gone(pid))
            continue;
        // Only a regular file of this user is a leftover; anything else
        // under such a name was put there by someone else.
        const std::string path = dir + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
    ::closedir(d);
}

void remove_stale_temp_files_of_run(const std::string& dir)
{
    remove_stale_temp_files("");
    if (!same_file(".", dir.empty() ? "." : dir))
        remove_stale_temp_files(dir);
}

} // namespace bag
