// Moving staged members into place with a record of every move, so that a
// move that fails part of the way is undone. A replaced file is first
// hard-linked into a directory of old files beside the members (or, where
// the file system has no hard links, renamed there), so that its old
// content stays on the disk until the whole unpacking has succeeded.
#include "disks/programs/staged_move.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace disks {

namespace fs = std::filesystem;

StagingDirectory::StagingDirectory(const fs::path& parent, std::string_view prefix)
{
    std::string name = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(name.data()))
        path_ = name;
}

StagingDirectory::~StagingDirectory()
{
    std::error_code ec;
    if (!path_.empty())
        fs::remove_all(path_, ec);
}

namespace {

std::string cannot_write(const fs::path& p, const std::string& why) { return "cannot write " + p.string() + ": " + why; }

class Mover {
public:
    explicit Mover(fs::path top) : top_(std::move(top)) {}
    ~Mover() = default;
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;

    // With `moving` false only looks for what stands in the way. Names are
    // taken in order, so that a failure always meets the same moves done.
    std::optional<std::string> walk(const fs::path& from, const fs::path& to, bool moving)
    {
        std::error_code ec;
        std::vector<fs::directory_entry> entries{fs::directory_iterator(from), fs::directory_iterator()};
        std::sort(entries.begin(), entries.end());
        for (const auto& entry : entries) {
            fs::path there = to / entry.path().filename();
            auto status = fs::symlink_status(there, ec);
            bool is_dir = entry.is_directory();
            bool there_dir = fs::is_directory(status);
            if (is_dir && there_dir) {
                if (auto failed = walk(entry.path(), there, moving))
                    return failed;
                continue;
            }
            if (there_dir || fs::is_symlink(status) || (is_dir && fs::exists(status)))
                return cannot_write(there, "something else is in the way");
            if (!moving)
                continue;
            if (auto failed = fs::exists(status) ? replace(entry.path(), there) : place(entry.path(), there))
                return failed;
        }
        return std::nullopt;
    }

    // Takes back every move, the last first.
    void undo()
    {
        std::error_code ec;
        for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
            fs::rename(it->to, it->from, ec);
            if (ec)
                fs::remove_all(it->to, ec);
            if (!it->backup.empty())
                fs::rename(it->backup, it->to, ec);
        }
        done_.clear();
    }

private:
    struct Move {
        fs::path from, to;
        fs::path backup; // the replaced file, kept aside; empty for a new name
    };

    std::optional<std::string> place(const fs::path& from, const fs::path& to)
    {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec)
            return cannot_write(to, ec.message());
        done_.push_back({from, to, {}});
        return std::nullopt;
    }

    std::optional<std::string> replace(const fs::path& from, const fs::path& to)
    {
        if (!old_files_)
            old_files_.emplace(top_, ".k7old-");
        if (old_files_->path().empty())
            return cannot_write(top_, std::strerror(errno));
        fs::path backup = old_files_->path() / std::to_string(done_.size());
        std::error_code ec;
        bool linked = ::link(to.c_str(), backup.c_str()) == 0;
        if (!linked) {
            fs::rename(to, backup, ec);
            if (ec)
                return cannot_write(to, ec.message());
        }
        fs::rename(from, to, ec);
        if (ec) {
            std::error_code ignored;
            if (linked)
                fs::remove(backup, ignored);
            else
                fs::rename(backup, to, ignored);
            return cannot_write(to, ec.message());
        }
        done_.push_back({from, to, backup});
        return std::nullopt;
    }

    fs::path top_;
    std::optional<StagingDirectory> old_files_;
    std::vector<Move> done_;
};

} // namespace

std::optional<std::string> move_into_place(const fs::path& from, const fs::path& to)
{
    Mover mover(to);
    std::optional<std::string> failed;
    try {
        failed = mover.walk(from, to, false);
        if (!failed)
            failed = mover.walk(from, to, true);
    } catch (const fs::filesystem_error& e) {
        failed = std::string(e.what());
    }
    if (failed)
        mover.undo();
    return failed;
}

} // namespace disks
