/*
 * Gives tests scratch directories, whole-file access, a comparable listing of a tree, and a way to
 * run a child process and collect what it prints. Failures while setting something up are thrown
 * as runtime_error, whereas a child's own failure comes back as data in RunResult. run() spawns
 * the child with its output on pipes, drains them until they close or the deadline passes, and
 * only then reaps it. Calls share no state beyond the file system and the environment handed to
 * children.
 */
#include "test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "omtest.XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so the path is stored only after it returns.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may take away write permission; give it back so that removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator opens a directory when it is incremented, after this body, so the rights
        // added here already let it descend.
        if (it->is_directory(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    // The error_code overloads keep a failed cleanup from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    // An empty file inserts nothing and sets failbit on `all`, but str() still returns the empty
    // string.
    all << in.rdbuf();
    return all.str();
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    // An error while looking, such as a parent that may not be searched, counts as absent.
    return std::filesystem::exists(path, ec);
}

std::string tree_digest(const std::filesystem::path& dir)
{
    // Directory iteration has no set order; the sorted set makes listings comparable. Lines carry
    // the path as reached through `dir`, so equal trees under different roots differ, and
    // std::hash is only sure to repeat within one program execution.
    std::set<std::string> lines;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::string line = e.path().string();
        if (e.is_regular_file()) {
            std::string bytes = read_file(e.path());
            line += " " + std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
        }
        lines.insert(line);
    }
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

RunResult run(const std::vector<std::string>& argv, const std::string& cwd,
              std::chrono::milliseconds limit, Streams streams)
{
    RunResult result;
    int pipe_fds[2];
    int error_fds[2] = {-1, -1};
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (streams == Streams::split && ::pipe2(error_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 leaves descriptors 1 and 2 open across exec, while the close-on-exec originals vanish
    // from the child.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, streams == Streams::split ? error_fds[1] : pipe_fds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent gives up its write ends, since otherwise read would never report end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (error_fds[1] >= 0)
        ::close(error_fds[1]);
    if (rc != 0) {
        ::close(pipe_fds[0]);
        if (error_fds[0] >= 0)
            ::close(error_fds[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }

    // Both streams are read until each is closed, so that neither fills up.
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buf[65536];
    // poll ignores a negative descriptor, so a merged run simply starts with its second entry
    // switched off.
    pollfd p[2] = {{pipe_fds[0], POLLIN, 0}, {error_fds[0], POLLIN, 0}};
    std::string* into[2] = {&result.output, &result.errors};
    for (;;) {
        if (p[0].fd < 0 && p[1].fd < 0)
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than a whole millisecond left already counts as timed
        // out.
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        int ready = ::poll(p, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll that ran out of time goes back to the deadline check, which ends the run.
        if (ready <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // revents may hold only POLLHUP once the writers are gone; the read then returns 0 and
            // retires this entry.
            if (p[i].fd < 0 || p[i].revents == 0)
                continue;
            ssize_t got = ::read(p[i].fd, buf, sizeof buf);
            if (got <= 0) {
                ::close(p[i].fd);
                p[i].fd = -1;
                continue;
            }
            into[i]->append(buf, static_cast<std::size_t>(got));
        }
    }
    // Only a timed-out run still has ends open here.
    for (const pollfd& end : p)
        if (end.fd >= 0)
            ::close(end.fd);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by the SIGKILL above gives 128 + 9 = 137, along with timed_out.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

} // namespace testing_support
