// K7CONV: converts the settings file of an earlier installation into the
// current form (both formats are described in
// disks/programs/settings_conversion.h). Called as
//   C:\K7CONV.EXE C:\K7OLD.CFG C:\K7NEW.CFG
// The new file is written under a temporary name and then takes its name,
// so a failed run leaves no half-written file. A line of the old file
// longer than the bound is refused without reading it whole. Status 0 when it worked, 1
// with a message on standard error otherwise.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <system_error>

#include "disks/programs/settings_conversion.h"
#include "support/failure.h"
#include "support/standard_options.h"

namespace {

constexpr const char* kHelp =
    "Usage: K7CONV OLD.CFG NEW.CFG\n"
    "Converts the settings of an earlier installation into the current form.\n";

constexpr const char* kProgram = "K7CONV";

// The old file's text, read in blocks as far as the conversion reads it:
// up to a Ctrl-Z, and no further than a line that passes the bound (the
// conversion then refuses that line), so that no line is read whole
// however long it is. Nothing when the file cannot be read.
std::optional<std::string> read_settings(std::istream& in)
{
    std::string text;
    std::vector<char> block(64 * 1024);
    std::size_t line = 0;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::string_view got(block.data(), static_cast<std::size_t>(in.gcount()));
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (got[i] == '\x1a' || line >= disks::kLongestSettingsLine) {
                text.append(got.substr(0, i));
                return text;
            }
            line = got[i] == '\n' ? 0 : line + 1;
        }
        text.append(got);
    }
    if (in.bad())
        return std::nullopt;
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> all(argv, argv + argc);
    if (auto code = support::standard_option(all, kProgram, kHelp))
        return *code;
    if (argc != 3)
        return support::fail_with_usage(kProgram, "expected the old and the new settings file", kHelp,
                                        support::kFailureStatus);
    std::string old_name = argv[1], new_name = argv[2];
    std::ifstream in(old_name, std::ios::binary);
    if (!in)
        return support::fail(kProgram, "cannot read " + old_name);
    const std::optional<std::string> text = read_settings(in);
    if (!text)
        return support::fail(kProgram, "cannot read " + old_name);
    auto converted = disks::convert_settings(*text);
    if (!converted.error.empty())
        return support::fail(kProgram, old_name + ", " + converted.error);

    std::string temp = new_name + ".k7-new";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out)
        return support::fail(kProgram, "cannot create " + new_name + ": " + std::strerror(errno));
    bool written = std::fwrite(converted.text.data(), 1, converted.text.size(), out) == converted.text.size();
    written = std::fflush(out) == 0 && written;
    std::string why = std::strerror(errno);
    written = std::fclose(out) == 0 && written;
    std::error_code ec;
    if (!written) {
        std::filesystem::remove(temp, ec);
        return support::fail(kProgram, "cannot write " + new_name + ": " + why);
    }
    std::filesystem::rename(temp, new_name, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return support::fail(kProgram, "cannot replace " + new_name + ": " + ec.message());
    }
    return 0;
}
