// Archives made by the tests: a tar file of chosen members, links and
// hostile names included, and a plain split of a file into pieces.
#pragma once

#include <string>
#include <vector>

namespace disk_test {

struct Member {
    enum class Kind { file, directory, symlink, hardlink } kind = Kind::file;
    std::string name;
    std::string content; // a file's bytes, or a link's target
};

// Writes a gzip-compressed tar archive of `members` to `path`.
void write_archive(const std::string& path, const std::vector<Member>& members);

// Splits `bytes` into `count` plain pieces of about equal size.
std::vector<std::string> split_bytes(const std::string& bytes, int count);

} // namespace disk_test
