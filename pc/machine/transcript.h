// The transcript of a run: one line per event (a beep, a command line run
// with its translated form and exit code, a disk swap, the keys left in the
// type-ahead buffer, the exit code at the end). Each line is written and
// flushed at once, so that a run that breaks off still leaves its record.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Transcript {
public:
    Transcript() = default;
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // Starts writing to `path` (replacing an old file); false when it
    // cannot be created.
    bool open(const std::filesystem::path& path);
    bool is_open() const { return file_ != nullptr; }
    void line(std::string_view text);
    // Every line of this run, also kept in memory (for tests and the runner).
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::FILE* file_ = nullptr;
    std::vector<std::string> lines_;
};

} // namespace pc
