// Background children over posix_spawn(), reaped with wait4().
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts a program with its descriptors, environment, folder and signal state set in the spawn
// request, then polls until it ends and turns the result into one status number. The constructor
// spawns, wait() reaps and marks the child as reaped, and the destructor kills and reaps a child
// that nobody waited for. Signals must be sent before wait() returns, since the pid may be reused
// afterwards.
extern char** environ;

namespace hostile {

Child::Child(const std::vector<std::string>& argv, const ChildOptions& options)
{
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // An inherited HOME=/root is dropped when options.env names HOME, so the child sees one
        // value per name.
        if (!options.env.contains(entry.substr(0, entry.find('='))))
            env_text.push_back(entry);
    }
    for (const auto& [name, value] : options.env)
        env_text.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    // Pointers are taken only once env_text is complete, because a growing vector moves its
    // strings.
    for (std::string& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The tools' messages go to standard output, each failure's reason
    // line to standard error: the two are kept apart, as the tests look at
    // the messages.
    const std::string output = options.output.empty() ? "/dev/null" : options.output;
    const std::string errors = options.errors.empty() ? "/dev/null" : options.errors;
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (options.stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.stdout_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in the order added, so relative output paths open against the parent's
    // folder, while a relative argv[0] is looked up in the new one.
    if (!options.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

    // Every signal at its default in the child, whatever the test process
    // does with them.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    // Ignored signals and the blocked mask would otherwise survive the exec.
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The limit passes to the child and is put back at once.
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // The limit is process-wide, so other threads writing files meanwhile are bound by it too.
    if (options.file_limit > 0) {
        rlimit small = old;
        small.rlim_cur = static_cast<rlim_t>(options.file_limit);
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    const int rc = ::posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data());
    if (options.file_limit > 0)
        ::setrlimit(RLIMIT_FSIZE, &old);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // Thrown only after the limit is restored and the spawn objects are destroyed.
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
}

Child::~Child()
{
    // After a completed wait() the pid is no longer ours to kill.
    if (pid_ > 0 && !waited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void Child::signal(int signo) const { ::kill(pid_, signo); }

ChildEnd Child::wait(std::chrono::seconds limit)
{
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage {};
    for (;;) {
        const pid_t got = ::wait4(pid_, &status, WNOHANG, &usage);
        if (got == pid_)
            break;
        if (got < 0 && errno != EINTR)
            throw std::runtime_error("wait4 failed");
        // The kill is sent once; the loop then goes on until the child is reaped, so usage is
        // still filled in.
        if (std::chrono::steady_clock::now() >= deadline && !end.timed_out) {
            end.timed_out = true;
            ::kill(pid_, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    waited_ = true;
    // An exit code passes unchanged; death by SIGKILL (9) gives 137.
    if (WIFEXITED(status))
        end.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        end.status = 128 + WTERMSIG(status);
    end.max_rss_kib = usage.ru_maxrss;
    return end;
}

bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so even a zero limit checks it once.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace hostile
