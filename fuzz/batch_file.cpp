// Fuzz target: any text as a batch file that the command interpreter runs,
// as the installation runs a diskette's unpack program: RUN.BAT with its
// output to NUL, then after separator lines (see fuzz_support.h) SUB.BAT,
// which it may call or chain to, and the files F0.TXT to F3.TXT beside
// them on C:. The host has no programs to offer (its PATH is empty), so
// only the interpreter itself and the files of the drives are under test.
// Every run ends within the batch files' bound, and nothing is written
// beside the drives.
//
// The bound counts lines, not the work a line does: ten thousand lines of
// "type" over a file that doubles with each of them take long. So the
// drives here are small: once a file on them grows past 64 KiB the run
// stops, as a full disk would stop the user's patience.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_pc.h"
#include "fuzz_support.h"
#include "pc/shell/command.h"
#include "pc/machine/errors.h"
#include "pc/machine/machine.h"

using fuzz_support::check;

namespace {

constexpr std::uintmax_t kLargestFile = 64 * 1024;
constexpr long kMaxPolls = 2'000'000;
constexpr const char* kFull = "a file outgrew the small drives";

// Looks at the drives at every polling point, which the interpreter
// reaches after each line of a batch file, and stops the run once a file
// on them is too large.
class SmallDrives : public pc::FrontEnd {
public:
    explicit SmallDrives(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

    void pump(pc::Pc&, pc::PollReason) override
    {
        check(++polls_ <= kMaxPolls, "a batch file outlived the bound of its run");
        for (const std::filesystem::path& folder : folders_)
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file() && entry.file_size() > kLargestFile) {
                    pc::ProgramExit full;
                    full.kind = pc::ProgramExit::Kind::front_end;
                    full.message = kFull;
                    throw full;
                }
    }

private:
    std::vector<std::filesystem::path> folders_;
    long polls_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = fuzz_support::split_parts(data, size);
    fuzz_pc::Machine m(fuzz_pc::Layout{1});
    fuzz_support::write_file(m.c() / "RUN.BAT", parts[0]);
    if (parts.size() > 1)
        fuzz_support::write_file(m.c() / "SUB.BAT", parts[1]);
    for (std::size_t i = 2; i < parts.size() && i < 6; ++i)
        fuzz_support::write_file(m.c() / ("F" + std::to_string(i - 2) + ".TXT"), parts[i]);
    fuzz_support::write_file(m.disk(1) / "DISK.TXT", "a file on the diskette\r\n");
    SmallDrives drives({m.c(), m.d(), m.disk(1)});
    m.pc().set_front_end(&drives);
    try {
        const int code = m.pc().command().run("RUN.BAT ONE TWO >NUL");
        check(code >= 0 && code <= 255, "an exit code outside 0 to 255");
    } catch (const pc::ProgramExit& e) {
        check(e.message == kFull, "the interpreter ended the program");
    }
    m.pc().set_front_end(nullptr);
    m.check_contained();
    m.check_command_paths();
    return 0;
}
