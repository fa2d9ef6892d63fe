// The Landlock rules of a started program, through the kernel's system
// calls (the C library has no wrappers). The access rights and scopes are
// those of the kernel's interface, given here by the ABI version that
// brought them, so that a newer header is not needed and an older kernel
// gets what it knows.
#include "pc/shell/confinement.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#define SYS_landlock_add_rule 445
#define SYS_landlock_restrict_self 446
#endif

namespace pc {

namespace {

// The kernel's structures, as its interface defines them.
struct RulesetAttr {
    std::uint64_t handled_access_fs = 0;
    std::uint64_t handled_access_net = 0;
    std::uint64_t scoped = 0;
};

struct __attribute__((packed)) PathBeneathAttr {
    std::uint64_t allowed_access = 0;
    std::int32_t parent_fd = -1;
};

constexpr std::uint32_t kCreateRulesetVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

// File system rights.
constexpr std::uint64_t kExecute = 1ULL << 0;
constexpr std::uint64_t kWriteFile = 1ULL << 1;
constexpr std::uint64_t kReadFile = 1ULL << 2;
constexpr std::uint64_t kReadDir = 1ULL << 3;
constexpr std::uint64_t kRemoveDir = 1ULL << 4;
constexpr std::uint64_t kRemoveFile = 1ULL << 5;
constexpr std::uint64_t kMakeChar = 1ULL << 6;
constexpr std::uint64_t kMakeDir = 1ULL << 7;
constexpr std::uint64_t kMakeReg = 1ULL << 8;
constexpr std::uint64_t kMakeSock = 1ULL << 9;
constexpr std::uint64_t kMakeFifo = 1ULL << 10;
constexpr std::uint64_t kMakeBlock = 1ULL << 11;
constexpr std::uint64_t kMakeSym = 1ULL << 12;
constexpr std::uint64_t kRefer = 1ULL << 13;
constexpr std::uint64_t kTruncate = 1ULL << 14;
constexpr std::uint64_t kIoctlDev = 1ULL << 15;
// Network rights.
constexpr std::uint64_t kBindTcp = 1ULL << 0;
constexpr std::uint64_t kConnectTcp = 1ULL << 1;
// Scopes.
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;
constexpr std::uint64_t kScopeSignal = 1ULL << 1;

// What each ABI version adds to the rights this confinement handles, and
// how much of RulesetAttr that version reads. No network rule is added, so
// every handled network right is refused.
struct AbiStep {
    int abi;
    std::uint64_t fs;
    std::uint64_t net;
    std::uint64_t scoped;
    std::size_t attr_size;
};
constexpr std::array<AbiStep, 6> kAbiSteps{{
    {1, kExecute | kWriteFile | kReadFile | kReadDir | kRemoveDir | kRemoveFile | kMakeChar | kMakeDir | kMakeReg |
            kMakeSock | kMakeFifo | kMakeBlock | kMakeSym,
     0, 0, sizeof(std::uint64_t)},
    {2, kRefer, 0, 0, sizeof(std::uint64_t)},
    {3, kTruncate, 0, 0, sizeof(std::uint64_t)},
    {4, 0, kBindTcp | kConnectTcp, 0, 2 * sizeof(std::uint64_t)},
    {5, kIoctlDev, 0, 0, 2 * sizeof(std::uint64_t)},
    {6, 0, 0, kScopeAbstractUnixSocket | kScopeSignal, sizeof(RulesetAttr)},
}};
constexpr int kNetworkAbi = 4;

// Reading and running programs; the rights that a rule on a file (not a
// directory) may carry.
constexpr std::uint64_t kReadRights = kExecute | kReadFile | kReadDir;
constexpr std::uint64_t kFileRights = kExecute | kWriteFile | kReadFile | kTruncate | kIoctlDev;

// The system's folders, read and run from; what a program needs of /proc
// and /sys to start; the devices it may read.
constexpr const char* kSystemFolders[] = {"/usr", "/lib", "/lib32", "/lib64", "/libx32",
                                          "/bin", "/sbin", "/etc", "/opt"};
constexpr const char* kKernelFolders[] = {"/proc", "/sys"};
constexpr const char* kReadDevices[] = {"/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"};

// Lets the hierarchy below `path` (or the file) have `rights`, those of
// them a file may carry when it is one. A path that cannot be opened is
// passed over: nothing can be reached there anyway. Gives whether the
// kernel took the rule.
bool allow(int ruleset, const std::filesystem::path& path, std::uint64_t rights)
{
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode))
        rights &= kFileRights;
    PathBeneathAttr rule{rights, fd};
    bool ok = rights == 0 || ::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0) == 0;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

} // namespace

int landlock_abi()
{
    static const int kAbi = [] {
        long v = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
        return v < 0 ? 0 : static_cast<int>(v);
    }();
    return kAbi;
}

ChildConfinement::ChildConfinement(const ChildRules& rules)
{
    int abi = landlock_abi();
    if (abi == 0) {
        why_not_ = "this kernel has no Landlock";
        return;
    }
    if (abi < 2) {
        why_not_ = "this kernel's Landlock (version 1) cannot let a program move files between folders";
        return;
    }
    RulesetAttr attr;
    std::size_t size = 0;
    for (const AbiStep& step : kAbiSteps) {
        if (abi >= step.abi) {
            attr.handled_access_fs |= step.fs;
            attr.handled_access_net |= step.net;
            attr.scoped |= step.scoped;
            size = step.attr_size;
        }
    }
    int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0) {
        why_not_ = std::string("the Landlock rules cannot be made: ") + std::strerror(errno);
        return;
    }
    const std::uint64_t all = attr.handled_access_fs;

    std::error_code ec;
    std::string temp = (std::filesystem::temp_directory_path(ec) / "officemail-program-XXXXXX").string();
    if (!ec && ::mkdtemp(temp.data()))
        temp_dir_ = temp;
    std::vector<std::pair<std::filesystem::path, std::uint64_t>> wanted;
    for (const auto& folder : rules.read)
        wanted.emplace_back(folder, kReadRights);
    for (const auto& folder : rules.write)
        wanted.emplace_back(folder, all);
    for (const auto& file : rules.write_files)
        wanted.emplace_back(file, kReadFile | kWriteFile | kTruncate);
    if (!temp_dir_.empty())
        wanted.emplace_back(temp_dir_, all);
    for (const auto& [path, rights] : wanted) {
        if (!allow(ruleset, path, rights & all)) {
            why_not_ = "the Landlock rules cannot take " + path.string() + ": " + std::strerror(errno);
            ::close(ruleset);
            return;
        }
    }
    // Without these a program may still run; it only lacks what they give.
    for (const char* folder : kSystemFolders)
        allow(ruleset, folder, kReadRights & all);
    for (const char* folder : kKernelFolders)
        allow(ruleset, folder, (kReadFile | kReadDir) & all);
    for (const char* device : kReadDevices)
        allow(ruleset, device, kReadFile & all);
    allow(ruleset, "/dev/null", all & (kReadFile | kWriteFile | kTruncate | kIoctlDev));
    if (abi < kNetworkAbi)
        network_open_ = "this kernel's Landlock (version " + std::to_string(abi) + ") cannot refuse it";
    ruleset_ = ruleset;
}

ChildConfinement::~ChildConfinement()
{
    if (ruleset_ >= 0)
        ::close(ruleset_);
    std::error_code ec;
    if (!temp_dir_.empty())
        std::filesystem::remove_all(temp_dir_, ec);
}

int ChildConfinement::enter() const noexcept
{
    if (ruleset_ < 0)
        return 0;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    if (::syscall(SYS_landlock_restrict_self, ruleset_, 0) != 0)
        return errno;
    return 0;
}

} // namespace pc
