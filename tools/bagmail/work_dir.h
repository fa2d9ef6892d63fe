// The run's private folder for what it must hold on disk rather than in
// memory: a bag's envelope lines and carried files while the bag's
// messages are built, a message before it is appended to an mbox, an
// import's files before they all take their names. It is made in $TMPDIR
// (else /tmp) or in a given folder (an import's, so that its files are
// renamed into place), readable by its owner alone, and removed with
// everything in it when the run ends.
#pragma once

#include <string>

namespace bagmail {

class WorkDir {
public:
    WorkDir() = default;
    ~WorkDir() { remove(); }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    // Makes the folder, in `base` or, when that is empty, in $TMPDIR;
    // false, with error() telling why, when it cannot.
    bool make(const std::string& base = "");
    // The path of a file in the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    int error() const { return error_; }
    // Removes the folder and every file in it.
    void remove();

private:
    std::string path_;
    int error_ = 0;
};

} // namespace bagmail
