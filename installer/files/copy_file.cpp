// CopyFile: one file copied, appended or moved by DOS handles through the
// toolbox, in pieces of a buffer sized by the free memory. A target that is
// the source itself is refused before anything is written, and a move
// deletes the source only once the target is complete and closed.
#include "installer/files/file_services.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "installer/helpers/file_helpers.h"
#include "installer/program/program.h"
#include "pc/dos/dos.h"
#include "pc/machine/errors.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

constexpr std::uint32_t kMaxBuffer = 30000;
constexpr std::uint8_t kEndOfFileMark = 26;
constexpr int kModeOutOfRange = 1;
constexpr int kCopyOntoItself = pc::code(pc::Error::access_denied);
constexpr int kNoMemory = pc::code(pc::Error::insufficient_memory);
// What DOS reports as "insufficient disk space"; its handle write itself
// gives only a short count.
constexpr int kDiskFull = 39;

// A toolbox handle that is closed when it goes out of scope unless it was
// closed before.
class OpenFile {
public:
    explicit OpenFile(pc::Toolbox& box) : box_(box) {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Takes the handle of a successful open or create; gives 0 or the
    // DOS error code of the call.
    int take(const pc::Result<std::uint16_t>& opened)
    {
        if (!opened.ok())
            return pc::code(opened.error);
        handle_ = opened.value;
        return 0;
    }
    std::uint16_t get() const { return *handle_; }
    int close()
    {
        if (!handle_)
            return 0;
        const int err = box_.close(*handle_);
        handle_.reset();
        return err;
    }

private:
    pc::Toolbox& box_;
    std::optional<std::uint16_t> handle_;
};

// Whether `target` names the file that `source` opened. The two names are
// compared in their normalised form; then, since the source is held open
// in compatibility mode, DOS's sharing rules refuse a deny-none open of
// the same file under any other spelling.
bool is_source(pc::Toolbox& box, std::string_view source, std::string_view target)
{
    const NormalisedPath from = NormalisePath(source);
    const NormalisedPath to = NormalisePath(target);
    if (to.err != 0)
        return false;
    if (from.err == 0 && from.path == to.path)
        return true;
    auto probe = box.open(target, pc::open_mode::kRead | pc::open_mode::kDenyNone);
    if (probe.ok()) {
        box.close(probe.value);
        return false;
    }
    return probe.error == pc::Error::sharing_violation;
}

// Puts the position of an existing target at its end, or one byte before
// it when its last byte is the end-of-file mark, so that the appended
// data overwrite the mark.
int position_for_append(pc::Toolbox& box, std::uint16_t handle)
{
    auto end = box.seek(handle, 0, pc::Seek::end);
    if (!end.ok())
        return pc::code(end.error);
    if (end.value == 0)
        return 0;
    auto before = box.seek(handle, -1, pc::Seek::end);
    if (!before.ok())
        return pc::code(before.error);
    std::uint8_t last = 0;
    auto got = box.read(handle, std::span(&last, 1));
    if (!got.ok())
        return pc::code(got.error);
    if (got.value == 1 && last == kEndOfFileMark) {
        auto back = box.seek(handle, -1, pc::Seek::end);
        if (!back.ok())
            return pc::code(back.error);
    }
    return 0;
}

// Copies what is left of `in` to `out`; 0 or the error that stopped it.
int copy_data(pc::Toolbox& box, std::uint16_t in, std::uint16_t out, std::vector<std::uint8_t>& buffer)
{
    for (;;) {
        auto got = box.read(in, buffer);
        if (!got.ok())
            return pc::code(got.error);
        // The last, short piece may be empty: a write of no bytes cuts the
        // target at its position, which drops an end-of-file mark that an
        // empty source did not overwrite.
        auto put = box.write(out, std::string_view(reinterpret_cast<const char*>(buffer.data()), got.value));
        if (!put.ok())
            return pc::code(put.error);
        if (put.value < got.value)
            return kDiskFull;
        if (got.value < buffer.size())
            return 0;
    }
}

} // namespace

int CopyFile(std::string_view source, std::string_view target, int mode)
{
    if (mode < kCopyReplace || mode > kMoveAppend)
        return kModeOutOfRange;
    source = dos_name(source);
    target = dos_name(target);
    pc::Toolbox& box = toolbox();

    OpenFile in(box);
    if (int err = in.take(box.open(source, pc::open_mode::kRead | pc::open_mode::kCompatibility)))
        return err;
    if (is_source(box, source, target))
        return kCopyOntoItself;

    // Half the largest free block, at most 30,000 bytes.
    const std::uint32_t size = std::min(kMaxBuffer, box.free_memory() / 2);
    if (size == 0)
        return kNoMemory;

    OpenFile out(box);
    if ((mode & kCopyAppend) != 0 && CountFiles(target) == 1) {
        if (int err = out.take(box.open(target, pc::open_mode::kReadWrite | pc::open_mode::kCompatibility)))
            return err;
        if (int err = position_for_append(box, out.get()))
            return err;
    } else if (int err = out.take(box.create(target))) {
        return err;
    }

    int err = 0;
    {
        std::vector<std::uint8_t> buffer(size);
        err = copy_data(box, in.get(), out.get(), buffer);
    }
    const int closed = out.close();
    if (err == 0)
        err = closed;
    in.close();
    if (err == 0 && mode > kCopyAppend)
        err = box.remove(source);
    return err;
}

} // namespace installer
