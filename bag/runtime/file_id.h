// Telling whether paths name one file, with the identity of a file that
// must not be written over looked up once rather than for every test.
//
// opensack checks every file it creates against the mailbag it reads, the
// envelope file and its log; a mailbag of many small bags makes that check
// a large share of the run when each test looks up both paths again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct stat;

namespace bag {

// The device and file number of an existing file.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// The identity of the file that `path` names, or none when it cannot be
// looked up (for example because it does not exist).
std::optional<FileId> file_id(const std::string& path);
// The identity in a file status already read.
FileId file_id(const struct ::stat& status);

// A file known by its path, which may not exist yet: its identity is looked
// up when first needed after it has come to exist, and kept.
class GuardedFile {
public:
    explicit GuardedFile(std::string path) : path_(std::move(path)) {}

    // True when `other` is the identity of this file.
    bool is(const std::optional<FileId>& other) const
    {
        if (!other)
            return false;
        if (!id_)
            id_ = file_id(path_);
        return id_ && *id_ == *other;
    }

    // True when `path` names this file.
    bool is(const std::string& path) const { return is(file_id(path)); }

private:
    std::string path_;
    mutable std::optional<FileId> id_;
};

} // namespace bag
