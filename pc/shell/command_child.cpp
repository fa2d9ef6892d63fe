// Starting a host program for the command interpreter: its arguments in
// host form, its standard handles as the command line redirects them, a
// clean environment made from the DOS one, a session of its own without
// the installer's descriptors, the Landlock confinement of
// pc/shell/confinement.h, and its output shown on the screen while it runs.
#include "pc/shell/command.h"

#include "pc/shell/command_env.h"
#include "pc/shell/confinement.h"
#include "pc/shell/command_words.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pc {

namespace {

// How a host argument is shown in the transcript: quoted when it holds
// anything but plain characters, so that the record reads unambiguously.
std::string shown(const std::string& arg)
{
    bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+=:,@%", c) != nullptr;
    });
    if (plain)
        return arg;
    std::string out = "'";
    for (char c : arg) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

int write_flags(bool append) { return O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC); }

// An open descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// `fd` moved above the standard handles (should one of them be closed, a
// new descriptor could be 0, 1 or 2, which the started program's own
// handles would then overwrite).
int above_standard(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

int open_high(const std::string& path, int flags, mode_t mode = 0) { return above_standard(::open(path.c_str(), flags, mode)); }

// The folders the started program may write below: the inserted disk of a
// diskette drive and every drive that is not read-only.
std::vector<std::filesystem::path> writable_folders(const Drives& drives)
{
    std::vector<std::filesystem::path> out;
    for (const Drive& d : drives.all()) {
        if (d.ready() && !d.read_only)
            out.push_back(d.host_root());
    }
    return out;
}

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

// What the started process needs between fork and exec, all made before
// the fork: there only system calls are made.
struct ChildStart {
    int in = -1, out = -1, err = -1; // err -1: standard error joins the output
    const char* cwd = "/";
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const ChildConfinement* confinement = nullptr;
    int report = -1; // where the errno of a failed start goes
    int max_fd = 1024;
};

// Tells the installer why the program could not be started, and ends.
[[noreturn]] void start_failed(int report, int e) noexcept
{
    [[maybe_unused]] auto n = ::write(report, &e, sizeof e);
    ::_exit(127);
}

[[noreturn]] void start_child(const ChildStart& s) noexcept
{
    auto fail = [&s](int e) { start_failed(s.report, e); };
    // A session of its own: the program has no controlling terminal, so it
    // can neither read the installer's keys nor take the terminal over.
    ::setsid();
    if (::dup2(s.in, 0) < 0 || ::dup2(s.out, 1) < 0 || ::dup2(s.err >= 0 ? s.err : 1, 2) < 0)
        fail(errno);
    if (::chdir(s.cwd) != 0)
        fail(errno);
    // No descriptor of the installer (its transcript, the terminal, the
    // driver's socket) reaches the program.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < s.max_fd; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (int e = s.confinement->enter(); e != 0)
        fail(e);
    ::execve(s.argv[0], s.argv, s.envp);
    start_failed(s.report, errno);
}

} // namespace

int CommandInterpreter::run_program(const std::filesystem::path& program, const ParsedCommand& cmd,
                                    std::string& shown_line)
{
    std::vector<std::string> args{program.string()};
    for (std::size_t i = 1; i < cmd.words.size(); ++i)
        args.push_back(translate_argument(cmd.words[i]));
    for (const auto& a : args)
        shown_line += (shown_line.empty() ? "" : " ") + shown(a);

    auto redirect_target = [&](const std::string& dos) -> std::string {
        if (is_nul_device(dos))
            return "/dev/null";
        auto p = host_path(dos);
        return p ? p->string() : std::string();
    };
    // The program reads no keys from the terminal: its standard input is
    // empty unless "<" names a file.
    std::string out_path, err_path, in_path = "/dev/null";
    bool errors_to_file = cmd.errors_to_file();
    if (cmd.output) {
        out_path = redirect_target(*cmd.output);
        shown_line += (cmd.append ? " >> " : " > ") + shown(out_path);
    }
    if (errors_to_file) {
        err_path = redirect_target(*cmd.errors);
        shown_line += (cmd.errors_append ? " 2>> " : " 2> ") + shown(err_path);
    }
    if (cmd.input) {
        in_path = redirect_target(*cmd.input);
        shown_line += " < " + shown(in_path);
    }
    if ((cmd.output && out_path.empty()) || (errors_to_file && err_path.empty()) || in_path.empty()) {
        say("File not found");
        return 1;
    }

    // The standard handles are opened here, the installer's side of the
    // pipe that shows the program's output among them.
    const std::string cannot_run = "Cannot run " + program.filename().string() + ": ";
    Fd in(open_high(in_path, O_RDONLY | O_CLOEXEC)), out, err, screen;
    if (in.get() < 0) {
        say(cannot_run + std::strerror(errno));
        return 1;
    }
    if (cmd.output) {
        out.reset(open_high(out_path, write_flags(cmd.append), 0666));
    } else {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) == 0) {
            screen.reset(above_standard(pipe_fds[0]));
            out.reset(above_standard(pipe_fds[1]));
        }
    }
    // Standard error follows standard output (to the screen, or into the
    // file or NUL that ">" names) unless "2>" sends it elsewhere.
    if (out.get() >= 0 && errors_to_file)
        err.reset(open_high(err_path, write_flags(cmd.errors_append), 0666));
    int report_fds[2];
    if (out.get() < 0 || (errors_to_file && err.get() < 0) || ::pipe2(report_fds, O_CLOEXEC) != 0) {
        say(cannot_run + std::strerror(errno));
        return 1;
    }
    Fd report_read(report_fds[0]), report_write(report_fds[1]);

    ChildConfinement confinement(writable_folders(pc_.drives()));
    if (!confinement.active() && !unconfined_noted_) {
        unconfined_noted_ = true;
        pc_.add_notice("programs started on the virtual PC run with your full rights: " + confinement.why_not());
    }
    auto cwd = pc_.dos().host_path(pc_.dos().current_path() + "\\");
    std::string cwd_text = cwd ? cwd->string() : std::string("/");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_text = child_environment(
        dos_environment(pc_), [this](const std::string& dir) { return host_path(dir); }, ::getenv);
    if (!confinement.temp_dir().empty())
        env_text.push_back("TMPDIR=" + confinement.temp_dir().string());
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    rlimit files{};
    ChildStart start{in.get(), out.get(), err.get(), cwd_text.c_str(), argv.data(), envp.data(), &confinement,
                     report_write.get(),
                     ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                         ? static_cast<int>(files.rlim_cur)
                         : 65536};

    pid_t pid = ::fork();
    if (pid == 0)
        start_child(start);
    int start_error = errno;
    in.reset();
    out.reset();
    err.reset();
    report_write.reset();
    if (pid < 0) {
        say(cannot_run + std::strerror(start_error));
        return 1;
    }
    // The report pipe closes at the exec; a number on it is the errno of a
    // start that failed.
    int failed = 0;
    ssize_t got = 0;
    do
        got = ::read(report_read.get(), &failed, sizeof failed);
    while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failed)) {
        ::waitpid(pid, nullptr, 0);
        say(cannot_run + std::strerror(failed));
        return 1;
    }
    int screen_fd = screen.get();

    // Show the program's output while it runs, and let the front end take
    // its turns (drawing, the script, the run bound).
    int status = 0;
    bool open_pipe = screen_fd >= 0, done = false;
    char buf[4096];
    try {
        while (!done || open_pipe) {
            if (open_pipe) {
                pollfd p{screen_fd, POLLIN, 0};
                if (::poll(&p, 1, 10) > 0) {
                    ssize_t n = ::read(screen_fd, buf, sizeof buf);
                    if (n <= 0) {
                        open_pipe = false;
                    } else {
                        std::string text;
                        for (ssize_t i = 0; i < n; ++i) {
                            if (buf[i] == '\n' && (text.empty() || text.back() != '\r'))
                                text.push_back('\r');
                            text.push_back(buf[i]);
                        }
                        pc_.console_write(text);
                    }
                } else if (done) {
                    // The program has ended and its output is drained; a
                    // process it left behind may hold the pipe open, but
                    // the command is over.
                    open_pipe = false;
                }
            } else {
                ::usleep(2000);
            }
            if (!done) {
                pid_t w = ::waitpid(pid, &status, WNOHANG);
                if (w == pid)
                    done = true;
            }
            pc_.poll(PollReason::child_running);
        }
    } catch (...) {
        ::kill(pid, SIGKILL);
        if (!done)
            ::waitpid(pid, &status, 0);
        throw;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return (128 + WTERMSIG(status)) & 0xFF;
}

} // namespace pc
