// A tmux server of its own for a test that runs a program in a real
// terminal: sends keys, reads what the pane shows, and is killed at the end.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace pc_test {

struct Tmux {
    std::string socket = "pc-test-" + std::to_string(::getpid());
    std::string cmd(const std::string& args) const { return "tmux -L " + socket + " -f /dev/null " + args; }
    int run(const std::string& args) const { return std::system((cmd(args) + " >/dev/null 2>&1").c_str()); }
    // What a tmux command prints.
    std::string output(const std::string& args) const
    {
        std::string out;
        FILE* p = ::popen(cmd(args).c_str(), "r");
        if (!p)
            return out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
        return out;
    }
    std::string capture() const { return output("capture-pane -p -t demo"); }
    // Waits, at most `limit`, until the pane shows `text`.
    bool wait_for(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(10)) const
    {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (capture().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Starts pcdemo in session "demo" on a pane of `columns` by `rows`
    // (100x30 unless given) with the drive map `drives`, after the shell
    // words `before` (settings such as "TERM=vt100 NO_COLOR=1", or a pause),
    // and waits for `ready` to show; false (with `why` set) when this
    // machine cannot run it. The pane stays a while after pcdemo ends and
    // shows its exit status.
    bool start_pcdemo(const std::string& pcdemo, const std::string& drives, std::string& why, int columns = 100,
                      int rows = 30, const std::string& before = "",
                      const std::string& ready = "Virtual PC demo") const
    {
        std::string start = "new-session -d -s demo -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                            " -e 'INSTALLER_DRIVES=" + drives + "' -e 'INSTALLER_START=C:\\PCDEMO.EXE' \"" + before +
                            (before.empty() ? "" : " ") + pcdemo + "; echo pcdemo ended with \\$?; sleep 30\"";
        if (run(start) != 0) {
            why = "tmux cannot start a session here";
            return false;
        }
        if (!wait_for(ready)) {
            why = "no usable terminal environment: " + capture();
            return false;
        }
        return true;
    }
    ~Tmux() { run("kill-server"); }
};

} // namespace pc_test
