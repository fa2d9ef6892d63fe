// Helpers shared by the tests: temporary directories, whole-file reads and
// writes, and running a built program with a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// True in a build with the address sanitizer, whose runtime takes memory and
// writes to standard error beside the program's own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // path() / name as a string.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// Every name below `dir` in order, one a line, each file with its size and
// a hash of its bytes: two listings are equal when nothing below changed.
std::string tree_digest(const std::filesystem::path& dir);

struct RunResult {
    int status = -1;      // exit status, or 128 + signal number
    bool timed_out = false;
    std::string output;   // standard output, and standard error too unless split
    std::string errors;   // standard error, when split
};

// Whether a run's standard error comes with its standard output, in
// order, or on its own.
enum class Streams { merged, split };

// Runs `argv` (argv[0] is the program's path) in directory `cwd` with
// standard input from /dev/null. A run that outlives `limit` is killed and
// reported as timed out.
RunResult run(const std::vector<std::string>& argv, const std::string& cwd,
              std::chrono::milliseconds limit = std::chrono::seconds(30), Streams streams = Streams::merged);

// run() with standard error on its own, in `errors`.
inline RunResult run_split(const std::vector<std::string>& argv, const std::string& cwd,
                           std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    return run(argv, cwd, limit, Streams::split);
}

} // namespace testing_support
