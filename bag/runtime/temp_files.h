// The files that the tools write beside a target before they give it the
// target's name: how they are named, a table of the ones this run has open
// so that they can be removed on the way out, and the removal of those that
// a run killed before it could clean up has left behind.
//
// Every such file is called "mailbag-tmp.<process id>.<six characters>", so
// that a later run can tell a leftover from a live run's file: the process
// that made it no longer exists.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace bag {

inline constexpr const char* kTempPrefix = "mailbag-tmp.";

// Makes a new file in `dir` (empty for the current directory, otherwise
// ending with a separator) under a fresh temporary name. `create` is given
// each name tried and gives 0 once it has created the file there, EEXIST
// to have another name tried, or any other errno value to give up. The
// name that was made is recorded in the run's table (see
// remove_own_temp_files) and given back; on failure the result is empty
// and `error` tells why.
std::string make_temp_file(const std::string& dir, const std::function<int(const std::string&)>& create,
                           int& error);

// Puts a file that this run made under a name of its own (a work file,
// or a carried file made at its final name) into the run's table, so that
// a termination signal or a failed write removes it too.
void remember_temp_file(const std::string& path);

// Takes a name out of the run's table once the file no longer stands
// there under it (renamed into place or deleted).
void forget_temp_file(const std::string& path);

// Keeps one such file in the run's table for as long as it lives.
class TempFileGuard {
public:
    explicit TempFileGuard(std::string path) : path_(std::move(path)) { remember_temp_file(path_); }
    ~TempFileGuard() { forget_temp_file(path_); }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    std::string path_;
};

// Deletes every temporary file that this run has made and not yet put in
// place. Safe to call from a signal handler: it only reads a fixed table
// and calls unlink().
void remove_own_temp_files() noexcept;

// True for a name (without a directory) of the form that make_temp_file
// gives, which remove_stale_temp_files deletes once its process is gone:
// no other file may be put under such a name.
bool is_temp_name(std::string_view name);

// Deletes the temporary files in `dir` (as for make_temp_file) whose
// process no longer exists: the leftovers of a run that was killed.
void remove_stale_temp_files(const std::string& dir);

// The same for a run's two places: the directory it writes its files to
// and the current directory, where "uxed.txt" and "zuvtmp.tmp" go; a
// directory that is both is looked through once.
void remove_stale_temp_files_of_run(const std::string& dir);

} // namespace bag
