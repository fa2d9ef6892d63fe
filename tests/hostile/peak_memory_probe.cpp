// peak_memory_probe report-file program [arguments...]
//
// Runs the program, waits for it and writes its exit status and its peak
// resident memory in KiB to the report file. A test cannot measure its
// own children this way: a child started from the test's process counts
// the test's memory as its own until it runs the program. This probe is
// small, so the program's own peak is what it reports.
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0)
        return 2;
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return 2;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr)
        return 2;
    std::fprintf(report, "%d %ld\n", code, usage.ru_maxrss);
    std::fclose(report);
    return code;
}
