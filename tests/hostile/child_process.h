// Programs started in the background, for tests that run several at once,
// send them signals or measure them: each child's output goes to a file,
// and waiting for it gives its status and its resource use.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace hostile {

struct ChildOptions {
    std::string cwd;
    std::string output;                     // file for standard output
    int stdout_fd = -1;                     // or this descriptor for standard output
    std::map<std::string, std::string> env; // added to the environment
    long file_limit = 0;                    // RLIMIT_FSIZE in bytes when above 0
    std::string errors;                     // file for standard error; none: the null device
};

struct ChildEnd {
    int status = -1;        // exit status, or 128 + the signal's number
    bool timed_out = false; // killed after the wait's limit
    long max_rss_kib = 0;   // peak resident memory
};

class Child {
public:
    Child(const std::vector<std::string>& argv, const ChildOptions& options);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int signo) const;
    // Waits for the child to end; kills it when it outlives `limit`.
    ChildEnd wait(std::chrono::seconds limit = std::chrono::seconds(120));

private:
    pid_t pid_ = -1;
    bool waited_ = false;
};

// Waits, up to a generous limit, until `done` gives true; false if it never
// did. Used to wait for a state of the file system, never to time a run.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));

} // namespace hostile
