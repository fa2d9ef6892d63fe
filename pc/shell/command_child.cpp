// Starting a host program for the command interpreter: its arguments in
// host form, its standard handles as the command line redirects them, a
// clean environment made from the DOS one, a keeper that gives it a
// session of its own and ends whatever it leaves behind
// (pc/shell/process_tree.h), none of the installer's descriptors, the
// Landlock confinement of pc/shell/confinement.h, and its output shown on
// the screen while it runs.
#include "pc/shell/command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pc/shell/command_env.h"
#include "pc/shell/confinement.h"
#include "pc/shell/command_words.h"
#include "pc/shell/process_tree.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "support/unique_fd.h"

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

// Where a started program's standard handles go, as host paths. A
// redirection whose DOS path leads to no host place has an empty path.
struct Redirections {
    std::optional<std::string> out; // unset: to the screen
    std::optional<std::string> err; // unset: where standard output goes
    std::optional<std::string> in;
    bool append = false, errors_append = false;

    bool complete() const
    {
        return (!out || !out->empty()) && (!err || !err->empty()) && (!in || !in->empty());
    }
    // The program reads no keys from the terminal: its standard input is
    // empty unless "<" names a file.
    std::string input() const { return in.value_or("/dev/null"); }
};

// The program and its arguments in host form.
std::vector<std::string> host_arguments(CommandInterpreter& shell, const std::filesystem::path& program,
                                        const ParsedCommand& cmd)
{
    std::vector<std::string> args{program.string()};
    for (std::size_t i = 1; i < cmd.words.size(); ++i)
        args.push_back(shell.translate_argument(cmd.words[i]));
    return args;
}

Redirections redirections(CommandInterpreter& shell, const ParsedCommand& cmd)
{
    auto target = [&](const std::string& dos) -> std::string {
        if (is_nul_device(dos))
            return "/dev/null";
        auto p = shell.host_path(dos);
        return p ? p->string() : std::string();
    };
    Redirections r;
    if (cmd.output)
        r.out = target(*cmd.output);
    if (cmd.errors_to_file())
        r.err = target(*cmd.errors);
    if (cmd.input)
        r.in = target(*cmd.input);
    r.append = cmd.append;
    r.errors_append = cmd.errors_append;
    return r;
}

// The command as the transcript shows it, added to `line`.
void add_shown_command(std::string& line, const std::vector<std::string>& args, const Redirections& r)
{
    for (const auto& a : args)
        line += (line.empty() ? "" : " ") + shown(a);
    if (r.out)
        line += (r.append ? " >> " : " > ") + shown(*r.out);
    if (r.err)
        line += (r.errors_append ? " 2>> " : " 2> ") + shown(*r.err);
    if (r.in)
        line += " < " + shown(*r.in);
}

int write_flags(bool append) { return O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC); }

using Fd = support::UniqueFd;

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

// The installer's side of a start: the started program's standard handles
// (closed here once it has them), the reading end of the pipe that shows
// its output (when it is not redirected) and the pipe on which a failed
// start reports its errno.
struct ChildHandles {
    Fd in, out, err, screen, report_read, report_write;

    // Opens them all; 0, or the errno of what could not be opened.
    int open(const Redirections& r)
    {
        in.reset(open_high(r.input(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0)
            return errno;
        if (r.out) {
            out.reset(open_high(*r.out, write_flags(r.append), 0666));
        } else {
            int pipe_fds[2];
            if (::pipe2(pipe_fds, O_CLOEXEC) == 0) {
                screen.reset(above_standard(pipe_fds[0]));
                out.reset(above_standard(pipe_fds[1]));
            }
        }
        if (out.get() < 0)
            return errno;
        // Standard error follows standard output (to the screen, or into
        // the file or NUL that ">" names) unless "2>" sends it elsewhere.
        if (r.err) {
            err.reset(open_high(*r.err, write_flags(r.errors_append), 0666));
            if (err.get() < 0)
                return errno;
        }
        int report_fds[2];
        if (::pipe2(report_fds, O_CLOEXEC) != 0)
            return errno;
        report_read.reset(report_fds[0]);
        report_write.reset(report_fds[1]);
        return 0;
    }

    // After the fork: the program holds its own copies.
    void close_child_side()
    {
        in.reset();
        out.reset();
        err.reset();
        report_write.reset();
    }
};

// Whether a program may write on drive `d` at all: a hard drive not marked
// read-only, or the inserted disk of a diskette drive that is not
// write-protected.
bool writable(const Drive& d) { return d.ready() && !d.read_only; }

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
    pid_t installer = -1;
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

// The keeper's state for its SIGTERM handler: the program it runs, and
// whether it was asked to end.
volatile std::sig_atomic_t keeper_program = 0;
volatile std::sig_atomic_t keeper_ending = 0;

extern "C" void on_keeper_end(int)
{
    keeper_ending = 1;
    if (keeper_program > 0)
        ::kill(keeper_program, SIGKILL);
}

void set_signal(int sig, void (*handler)(int)) noexcept
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
}

// The keeper (pc/shell/process_tree.h): a session and process group of its
// own, a subreaper for everything below it; it starts the program, waits
// for it, ends what is left and ends with the program's code.
[[noreturn]] void keep_program(const ChildStart& s) noexcept
{
    ::setsid();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    // The installer's own handlers do not serve here; SIGTERM, and the end
    // of the installer, end the program and whatever it left.
    for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGWINCH, SIGCHLD, SIGPIPE})
        set_signal(sig, SIG_DFL);
    set_signal(SIGTERM, on_keeper_end);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
    if (::getppid() != s.installer)
        keeper_ending = 1;
    const pid_t keeper = ::getpid();
    pid_t program = ::fork();
    if (program < 0)
        start_failed(s.report, errno);
    if (program == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (::getppid() != keeper)
            ::_exit(127);
        set_signal(SIGTERM, SIG_DFL);
        start_child(s);
    }
    keeper_program = program;
    if (keeper_ending)
        ::kill(program, SIGKILL);
    // The keeper holds nothing of the installer's: no terminal, no pipe.
    if (::syscall(SYS_close_range, 0U, ~0U, 0) != 0) {
        for (int fd = 0; fd < s.max_fd; ++fd)
            ::close(fd);
    }
    int status = 0;
    bool ended = false;
    for (;;) {
        int st = 0;
        pid_t w = ::waitpid(-1, &st, 0);
        if (w == program) {
            status = st;
            ended = true;
            break;
        }
        if (w < 0 && errno == ECHILD)
            break;
    }
    end_every_child();
    int code = !ended ? 128 + SIGKILL : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::_exit(code & 0xFF);
}

// How long a started keeper may take to reach the program's exec.
constexpr int kStartBoundMs = 10000;

struct Started {
    pid_t pid = -1; // the keeper
    int error = 0;  // the errno of a start that failed
    std::vector<pid_t> children_before; // the installer's children before the start
};

// Starts `args` in the current directory with its environment made from
// the DOS one, its handles from `handles`, inside `confinement`.
Started spawn(CommandInterpreter& shell, std::vector<std::string>& args, const ChildConfinement& confinement,
              ChildHandles& handles)
{
    Pc& pc = shell.pc();
    auto cwd = pc.dos().host_path(pc.dos().current_path() + "\\");
    std::string cwd_text = cwd ? cwd->string() : std::string("/");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_text = child_environment(
        dos_environment(pc), [&shell](const std::string& dir) { return shell.host_path(dir); }, ::getenv);
    if (!confinement.temp_dir().empty())
        env_text.push_back("TMPDIR=" + confinement.temp_dir().string());
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    rlimit files{};
    ChildStart start{handles.in.get(), handles.out.get(), handles.err.get(), cwd_text.c_str(), argv.data(),
                     envp.data(), &confinement, handles.report_write.get(),
                     ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                         ? static_cast<int>(files.rlim_cur)
                         : 65536,
                     ::getpid()};

    // Should the keeper be killed before it has cleared up, what it leaves
    // comes back here.
    become_subreaper();
    std::vector<pid_t> before = children_now();
    pid_t pid = ::fork();
    if (pid == 0)
        keep_program(start);
    int start_error = errno;
    handles.close_child_side();
    if (pid < 0)
        return {-1, start_error, {}};
    // The report pipe closes at the exec; a number on it is the errno of a
    // start that failed.
    // A keeper that neither starts the program nor fails within the bound
    // (stopped, or stuck before its exec) is ended, so that the wait ends.
    pollfd report {handles.report_read.get(), POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&report, 1, kStartBoundMs);
    while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        end_new_children(before);
        return {-1, ETIMEDOUT, {}};
    }
    int failed = 0;
    ssize_t got = 0;
    do
        got = ::read(handles.report_read.get(), &failed, sizeof failed);
    while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failed)) {
        ::waitpid(pid, nullptr, 0);
        end_new_children(before);
        return {-1, failed, {}};
    }
    return {pid, 0, std::move(before)};
}

// The program's output with DOS line ends, as the screen takes it.
std::string screen_text_of(const char* bytes, ssize_t n)
{
    std::string text;
    for (ssize_t i = 0; i < n; ++i) {
        if (bytes[i] == '\n' && (text.empty() || text.back() != '\r'))
            text.push_back('\r');
        text.push_back(bytes[i]);
    }
    return text;
}

// Shows the program's output (read from `screen_fd`, -1 when redirected)
// while it runs, and lets the front end take its turns (drawing, the
// script, the run bound); gives the program's exit code. Whatever ends the
// wait (the program's end, an end signal, Ctrl+Alt+X, the run's time
// limit) ends every process the program left behind.
int pump_output(Pc& pc, const Started& child, int screen_fd)
{
    const pid_t pid = child.pid;
    int status = 0;
    bool open_pipe = screen_fd >= 0, done = false;
    char buf[4096];
    try {
        while (!done || open_pipe) {
            if (open_pipe) {
                pollfd p{screen_fd, POLLIN, 0};
                if (::poll(&p, 1, 10) > 0) {
                    ssize_t n = ::read(screen_fd, buf, sizeof buf);
                    if (n <= 0)
                        open_pipe = false;
                    else
                        pc.console_write(screen_text_of(buf, n));
                } else if (done) {
                    // The program has ended and its output is drained; a
                    // process stuck in the kernel may still hold the pipe
                    // open, but the command is over.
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
            pc.poll(PollReason::child_running);
        }
    } catch (...) {
        // Once reaped, the number may already belong to another process.
        if (!done)
            end_keeper(pid);
        end_new_children(child.children_before);
        throw;
    }
    end_new_children(child.children_before);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return (128 + WTERMSIG(status)) & 0xFF;
}

} // namespace

std::optional<std::filesystem::path> CommandInterpreter::scope_folder(const std::string& dos_path)
{
    const auto existing = [this](const std::string& path) -> std::optional<std::filesystem::path> {
        auto loc = pc_.drives().locate(path, false);
        if (!loc.ok() || !writable(*loc.value.drive) || !loc.value.device.empty())
            return std::nullopt;
        if (loc.value.name.empty())
            return loc.value.host_dir;
        if (loc.value.entry && loc.value.entry->directory)
            return loc.value.entry->host;
        return std::nullopt;
    };
    if (auto found = existing(dos_path))
        return found;
    // Made as md makes it, one missing level after the other.
    for (std::size_t at = dos_path.find_first_of("\\/", 3); ; at = dos_path.find_first_of("\\/", at + 1)) {
        const std::string level = dos_path.substr(0, at);
        if (!existing(level))
            pc_.dos().make_dir(level);
        if (at == std::string::npos)
            break;
    }
    return existing(dos_path);
}

ChildRules CommandInterpreter::child_rules()
{
    ChildRules rules;
    for (const Drive& d : pc_.drives().all()) {
        if (d.ready())
            rules.read.push_back(d.host_root());
        if (!scope_ && writable(d))
            rules.write.push_back(d.host_root());
    }
    if (!scope_)
        return rules;
    for (const std::string& folder : scope_->folders) {
        if (auto host = scope_folder(folder))
            rules.write.push_back(*host);
    }
    for (const std::string& file : scope_->files) {
        auto loc = pc_.drives().locate(file, false);
        if (loc.ok() && writable(*loc.value.drive) && loc.value.entry && !loc.value.entry->directory)
            rules.write_files.push_back(loc.value.entry->host);
    }
    return rules;
}

int CommandInterpreter::run_program(const std::filesystem::path& program, const ParsedCommand& cmd,
                                    std::string& shown_line)
{
    std::vector<std::string> args = host_arguments(*this, program, cmd);
    Redirections paths = redirections(*this, cmd);
    add_shown_command(shown_line, args, paths);
    if (!paths.complete()) {
        say("File not found");
        return 1;
    }

    const std::string cannot_run = "Cannot run " + program.filename().string() + ": ";
    ChildHandles handles;
    if (int e = handles.open(paths); e != 0) {
        say(cannot_run + std::strerror(e));
        return 1;
    }
    // A file the host cannot run (no execute right, as every file a DOS
    // program writes) fails here, without the cost of starting a keeper.
    if (::access(program.c_str(), X_OK) != 0) {
        say(cannot_run + std::strerror(errno));
        return 1;
    }
    // Lives until the program has ended: it removes the program's
    // temporary folder.
    ChildConfinement confinement(child_rules());
    if (!confinement.active() && !unconfined_noted_) {
        unconfined_noted_ = true;
        pc_.add_notice("programs started on the virtual PC run with your full rights: " + confinement.why_not());
    }
    if (!confinement.network_open().empty() && !network_noted_) {
        network_noted_ = true;
        pc_.add_notice("programs started on the virtual PC may use the network: " + confinement.network_open());
    }
    Started child = spawn(*this, args, confinement, handles);
    if (child.error != 0) {
        say(cannot_run + std::strerror(child.error));
        return 1;
    }
    return pump_output(pc_, child, handles.screen.get());
}

} // namespace pc
