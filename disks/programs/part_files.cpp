// Joining part files: each source read whole into a temporary file beside
// the target, which then takes the target's name.
#include "disks/programs/part_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace disks {

namespace {

// A file that is removed unless it was kept.
class TemporaryFile {
public:
    // The file need not exist yet: the object only holds the name, and from here on each way out
    // of join_parts without keep() removes whatever stands under it.
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!kept_) {
            // With the error code, a file that was never created or has already gone is no error,
            // and the destructor does not throw.
            std::error_code ec;
            std::filesystem::remove(path_, ec);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

// Reads errno, so it has to run before any later library call, such as fclose, can overwrite the
// value.
std::string system_error_text() { return std::strerror(errno); }

} // namespace

std::optional<std::string> join_parts(const std::vector<std::filesystem::path>& sources,
                                      const std::filesystem::path& target)
{
    std::error_code ec;
    // All sources are looked at before the temporary file is created, so a missing piece ends the
    // join with nothing written.
    for (const auto& source : sources) {
        if (!std::filesystem::is_regular_file(source, ec))
            return "part " + source.string() + " is missing";
    }
    // The suffix goes after the whole name, ITEM.PRT becoming ITEM.PRT.k7-new, which keeps the
    // file in the target's directory, where a rename needs no copying between file systems.
    TemporaryFile temp(target.string() + ".k7-new");
    std::FILE* out = std::fopen(temp.path().c_str(), "wb");
    if (!out)
        return "cannot create " + temp.path().string() + ": " + system_error_text();
    std::vector<char> buffer(64 * 1024);
    for (const auto& source : sources) {
        std::FILE* in = std::fopen(source.c_str(), "rb");
        if (!in) {
            std::string why = system_error_text();
            std::fclose(out);
            return "cannot read part " + source.string() + ": " + why;
        }
        std::size_t n = 0;
        // fread gives 0 at the end of the file and on an error alike; ferror below tells them
        // apart.
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
            if (std::fwrite(buffer.data(), 1, n, out) != n) {
                std::string why = system_error_text();
                std::fclose(in);
                std::fclose(out);
                return "cannot write " + target.string() + ": " + why;
            }
        }
        // Both results are taken before fclose, which ends the stream and may change errno. The
        // text means something only when failed is true.
        bool failed = std::ferror(in) != 0;
        std::string why = system_error_text();
        std::fclose(in);
        if (failed) {
            std::fclose(out);
            return "cannot read part " + source.string() + ": " + why;
        }
    }
    // Buffered data meet a full disk only here.
    bool flushed = std::fflush(out) == 0;
    std::string why = system_error_text();
    // The file is closed even after a failed flush, but then the flush's reason is the one
    // reported.
    if (std::fclose(out) != 0 && flushed) {
        flushed = false;
        why = system_error_text();
    }
    if (!flushed)
        return "cannot write " + target.string() + ": " + why;
    // The target may also be a source, as in ITEM.PRT + PIECE ITEM.PRT, so it keeps its old
    // content until every source has been copied.
    std::filesystem::rename(temp.path(), target, ec);
    if (ec)
        return "cannot replace " + target.string() + ": " + ec.message();
    // The temporary name no longer exists after the rename, so the destructor has nothing left to
    // remove.
    temp.keep();
    return std::nullopt;
}

} // namespace disks
