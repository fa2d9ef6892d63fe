// Starting a host program for the command interpreter: its arguments in
// host form, its standard handles as the command line redirects them, a
// clean environment made from the DOS one, and its output shown on the
// screen while it runs.
#include "pc/command.h"

#include "pc/command_env.h"
#include "pc/command_words.h"
#include "pc/dos.h"
#include "pc/machine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

int write_flags(bool append) { return O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC); }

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

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        say("Cannot start " + program.string());
        return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    if (cmd.output)
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), write_flags(cmd.append), 0666);
    else
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    // Standard error follows standard output (to the screen, or into the
    // file or NUL that ">" names) unless "2>" sends it elsewhere.
    if (errors_to_file)
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), write_flags(cmd.errors_append), 0666);
    else
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    auto cwd = pc_.dos().host_path(pc_.dos().current_path() + "\\");
    std::string cwd_text = cwd ? cwd->string() : std::string("/");
    posix_spawn_file_actions_addchdir_np(&actions, cwd_text.c_str());

    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_text = child_environment(
        dos_environment(pc_), [this](const std::string& dir) { return host_path(dir); }, ::getenv);
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (rc != 0) {
        ::close(pipe_fds[0]);
        say("Cannot run " + program.filename().string() + ": " + std::strerror(rc));
        return 1;
    }

    // Show the program's output while it runs, and let the front end take
    // its turns (drawing, the script, the run bound).
    int status = 0;
    bool open_pipe = true, done = false;
    char buf[4096];
    try {
        while (!done || open_pipe) {
            if (open_pipe) {
                pollfd p{pipe_fds[0], POLLIN, 0};
                if (::poll(&p, 1, 10) > 0) {
                    ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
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
        ::close(pipe_fds[0]);
        throw;
    }
    ::close(pipe_fds[0]);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return (128 + WTERMSIG(status)) & 0xFF;
}

} // namespace pc
