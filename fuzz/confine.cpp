// Landlock rules that leave reading and running programs free and allow
// every kind of write below the given folders only; and the file size
// limit, with its signal ignored so that a write past it fails instead of
// ending the process.
#include "confine.h"

#include <csignal>
#include <cstdint>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fuzz_support {

namespace {

// Truncating came with version 3; older headers lack its bit, which the
// kernel's interface fixes.
constexpr std::uint64_t kTruncate = 1ULL << 14;

// The rights that change the file system, in the Landlock versions that
// know them: 1 the first thirteen, 2 moving between folders, 3 truncating.
std::uint64_t write_rights(long abi)
{
    std::uint64_t rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                           LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                           LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                           LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                           LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= kTruncate;
    return rights;
}

// The rights that apply to a file itself rather than to a folder.
std::uint64_t file_rights(std::uint64_t rights)
{
    return rights & (LANDLOCK_ACCESS_FS_WRITE_FILE | kTruncate);
}

void limit_file_size(long bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace

bool confine_writes(const std::vector<std::filesystem::path>& writable)
{
    limit_file_size(kMaxFileBytes);
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return false;
    const std::uint64_t rights = write_rights(abi);
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = rights;
    const int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0)
        return false;
    bool ruled = true;
    for (const std::filesystem::path& path : writable) {
        const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::error_code ec;
        landlock_path_beneath_attr rule{};
        rule.allowed_access = std::filesystem::is_directory(path, ec) ? rights : file_rights(rights);
        rule.parent_fd = fd;
        ruled = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0 && ruled;
        ::close(fd);
    }
    const bool confined = ruled && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                          ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(ruleset);
    return confined;
}

} // namespace fuzz_support
