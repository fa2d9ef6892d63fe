// Finding, ending and reaping the processes below a keeper or the
// installer, through /proc and plain system calls.
#include "pc/shell/process_tree.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pc {

namespace {

// How many rounds of killing and reaping are tried before giving up (each
// round ends what is left; a process that forks as it is killed has its
// children come back for the next round).
constexpr int kRounds = 2000;
constexpr int kMaxChildren = 512;

struct LinuxDirent {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

bool parse_number(const char* text, long& value) noexcept
{
    if (*text < '0' || *text > '9')
        return false;
    value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        value = value * 10 + (*text - '0');
    }
    return true;
}

// The parent of process `pid`, from /proc/PID/stat ("pid (name) state
// ppid ..."; the name may hold blanks and parentheses, so the last ")"
// ends it). -1 when it cannot be read.
long parent_of(int proc, const char* pid) noexcept
{
    char path[64];
    std::size_t n = 0;
    for (const char* p = pid; *p && n < 40; ++p)
        path[n++] = *p;
    for (const char* p = "/stat"; *p; ++p)
        path[n++] = *p;
    path[n] = '\0';
    int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buf[512];
    ssize_t got = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (got <= 0)
        return -1;
    buf[got] = '\0';
    const char* close_paren = nullptr;
    for (const char* p = buf; *p; ++p)
        if (*p == ')')
            close_paren = p;
    if (!close_paren || close_paren[1] != ' ' || !close_paren[2] || close_paren[3] != ' ')
        return -1;
    long ppid = 0;
    const char* q = close_paren + 4;
    if (*q < '0' || *q > '9')
        return -1;
    for (; *q >= '0' && *q <= '9'; ++q)
        ppid = ppid * 10 + (*q - '0');
    return ppid;
}

void pause_briefly() noexcept
{
    timespec t{0, 1000000};
    ::nanosleep(&t, nullptr);
}

// Waits for `pid` to end, at most about `ms` milliseconds; whether it
// ended (or is no child to wait for).
bool reaped_within(pid_t pid, int ms) noexcept
{
    for (int i = 0; i < ms; ++i) {
        pid_t w = ::waitpid(pid, nullptr, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR))
            return true;
        pause_briefly();
    }
    return false;
}

// Kills `pid` and waits for it, at most about a second: a process that
// cannot die (stuck in the kernel) is left to whoever reaps it later.
void kill_and_reap(pid_t pid) noexcept
{
    ::kill(pid, SIGKILL);
    reaped_within(pid, 1000);
}

} // namespace

int child_processes(pid_t parent, pid_t* out, int max) noexcept
{
    int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return 0;
    int count = 0;
    alignas(8) char buf[8192];
    for (;;) {
        long n = ::syscall(SYS_getdents64, proc, buf, sizeof buf);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            auto* d = reinterpret_cast<LinuxDirent*>(buf + at);
            at += d->reclen;
            long pid = 0;
            if (!parse_number(d->name, pid) || pid == parent)
                continue;
            if (parent_of(proc, d->name) == parent && count < max)
                out[count++] = static_cast<pid_t>(pid);
        }
    }
    ::close(proc);
    return count;
}

void become_subreaper() noexcept
{
    static bool done = false;
    if (!done)
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    done = true;
}

std::vector<pid_t> children_now()
{
    std::vector<pid_t> pids(kMaxChildren);
    pids.resize(static_cast<std::size_t>(child_processes(::getpid(), pids.data(), kMaxChildren)));
    return pids;
}

void end_new_children(const std::vector<pid_t>& before)
{
    for (int round = 0; round < kRounds; ++round) {
        bool any = false;
        for (pid_t pid : children_now()) {
            if (std::find(before.begin(), before.end(), pid) != before.end())
                continue;
            any = true;
            kill_and_reap(pid);
        }
        if (!any)
            return;
    }
}

void end_every_child() noexcept
{
    const pid_t self = ::getpid();
    pid_t pids[kMaxChildren];
    for (int round = 0; round < kRounds; ++round) {
        int n = child_processes(self, pids, kMaxChildren);
        for (int i = 0; i < n; ++i)
            ::kill(pids[i], SIGKILL);
        for (int i = 0; i < n; ++i)
            kill_and_reap(pids[i]);
        // Whatever ended meanwhile without being listed.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (n == 0)
            return;
    }
}

void end_keeper(pid_t keeper) noexcept
{
    ::kill(keeper, SIGTERM);
    if (!reaped_within(keeper, 2000))
        kill_and_reap(keeper);
}

} // namespace pc
