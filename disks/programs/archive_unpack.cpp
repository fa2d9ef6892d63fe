// Checking and unpacking archives with libarchive: the checking pass reads
// every header and every data block, the writing pass copies the members
// through the library's secure disk writer into a staging directory inside
// the target, from which they are moved into place. The disk writer
// reports a write that fails or comes out short (a full disk) only as a
// warning, and would then fill the rest of the file with zeros when it
// sets the file's size: every answer but a plain success counts as a
// failure here.
#include "disks/programs/archive_unpack.h"

#include "disks/programs/staged_move.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

namespace disks {

namespace {

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadFree>;
using Writer = std::unique_ptr<archive, WriteFree>;

constexpr std::size_t kBlockSize = 64 * 1024;

std::string library_error(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

// Opens `path` for reading as a tar or zip archive, with any compression.
Reader open_reader(const std::filesystem::path& path, std::string& error)
{
    Reader a(archive_read_new());
    archive_read_support_filter_all(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), kBlockSize) != ARCHIVE_OK) {
        error = path.string() + " is no readable archive: " + library_error(a.get());
        return nullptr;
    }
    return a;
}

// Why a member may not be written, if it may not.
std::optional<std::string> refuse_member(archive_entry* entry)
{
    const char* raw = archive_entry_pathname(entry);
    std::string_view name = raw ? raw : "";
    if (name.empty())
        return std::string("a member has no name");
    std::string shown(name);
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr)
        return "member " + shown + " is a link";
    auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
        return "member " + shown + " is neither a file nor a directory";
    if (name.front() == '/' || name.front() == '\\' || (name.size() > 1 && name[1] == ':'))
        return "member " + shown + " has an absolute name";
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return "member " + shown + " leads out of the target directory";
        start = end + 1;
    }
    return std::nullopt;
}

// Restores the working directory when the unpacking ends: the secure disk
// writer takes only relative names, so members are written from inside the
// target.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory()
    {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path saved_;
};

// The reason a write failed, with the system's word for it (a full disk
// shows as "No space left on device").
std::string write_error(archive* writer, const std::string& member)
{
    std::string text = "cannot write " + member + ": " + library_error(writer);
    int err = archive_errno(writer);
    if (err != 0 && text.find(std::strerror(err)) == std::string::npos)
        text += " (" + std::string(std::strerror(err)) + ")";
    return text;
}

// The message for an archive that breaks off or cannot be read further,
// whether in a header or in a member's data.
std::string damaged(archive* reader, const std::filesystem::path& path)
{
    return path.string() + " is damaged or incomplete: " + library_error(reader);
}

// Reads the next member's header into `entry`, which stays null at the end
// of the archive. A damaged header or a member that may not be unpacked
// gives the message to show; `path` is the archive's name in it.
std::optional<std::string> next_member(archive* reader, const std::filesystem::path& path, archive_entry*& entry)
{
    int rc = archive_read_next_header(reader, &entry);
    if (rc == ARCHIVE_EOF) {
        entry = nullptr;
        return std::nullopt;
    }
    if (rc < ARCHIVE_WARN)
        return damaged(reader, path);
    if (auto refused = refuse_member(entry))
        return path.string() + ": " + *refused;
    return std::nullopt;
}

} // namespace

std::optional<std::string> check_archive(const std::filesystem::path& path)
{
    std::string error;
    Reader a = open_reader(path, error);
    if (!a)
        return error;
    int members = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        if (auto why = next_member(a.get(), path, entry))
            return why;
        if (entry == nullptr)
            break;
        ++members;
        int rc = ARCHIVE_OK;
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        while ((rc = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        }
        if (rc != ARCHIVE_EOF)
            return damaged(a.get(), path);
    }
    if (members == 0)
        return path.string() + " holds no files";
    return std::nullopt;
}

namespace {

// Writes the members of the archive below the current directory; `source`
// is the archive's absolute name, `path` the name that messages show.
std::optional<std::string> write_members(const std::filesystem::path& path, const std::filesystem::path& source)
{
    std::string error;
    Reader a = open_reader(source, error);
    if (!a)
        return error;
    Writer w(archive_write_disk_new());
    archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    // Owners are not restored, so the writer needs no lookup of user and
    // group names (whose caches a failed writer would never free). A
    // warning is a failure too. A failure closes the writer at once: what
    // it was writing stays in the staging directory, which goes with
    // everything in it, and the writer lets go of what it kept for the
    // directories it made (a writer that is only marked as failed never
    // frees that).
    auto abandon = [&w](std::string why) {
        archive_write_close(w.get());
        return std::optional<std::string>(std::move(why));
    };
    for (;;) {
        // Members were checked in the first pass; the check runs again in
        // case the file changed in between.
        archive_entry* entry = nullptr;
        if (auto why = next_member(a.get(), path, entry))
            return abandon(*why);
        if (entry == nullptr)
            break;
        std::string member = archive_entry_pathname(entry);
        if (archive_write_header(w.get(), entry) != ARCHIVE_OK)
            return abandon(write_error(w.get(), member));
        int rc = ARCHIVE_OK;
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        while ((rc = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(w.get(), block, size, offset) != ARCHIVE_OK)
                return abandon(write_error(w.get(), member));
        }
        if (rc != ARCHIVE_EOF)
            return abandon(damaged(a.get(), path));
        if (archive_write_finish_entry(w.get()) != ARCHIVE_OK)
            return abandon(write_error(w.get(), member));
    }
    if (archive_write_close(w.get()) != ARCHIVE_OK)
        return write_error(w.get(), "the last member");
    return std::nullopt;
}

} // namespace

std::optional<std::string> unpack_checked_archive(const std::filesystem::path& path,
                                                  const std::filesystem::path& target)
{
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    if (!std::filesystem::is_directory(target, ec))
        return "cannot make the directory " + target.string();
    auto source = std::filesystem::absolute(path);
    StagingDirectory staging(std::filesystem::absolute(target), ".k7unpack-");
    if (staging.path().empty())
        return "cannot write in " + target.string() + ": " + std::strerror(errno);
    {
        WorkingDirectory inside(staging.path());
        if (auto failed = write_members(path, source))
            return failed;
    }
    return move_into_place(staging.path(), target);
}

std::optional<std::string> unpack_archive(const std::filesystem::path& path, const std::filesystem::path& target)
{
    if (auto bad = check_archive(path))
        return bad;
    return unpack_checked_archive(path, target);
}

} // namespace disks
