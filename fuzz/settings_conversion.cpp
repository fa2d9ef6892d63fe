// Fuzz target: any bytes as the settings file of an earlier installation,
// converted by the conversion program's reader. A refusal names its line
// and gives no text; a conversion gives DOS text: its heading line, then
// one "key = value" line for each setting, each key once, every line ended
// by CR LF and no other CR or LF in it.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "disks/programs/settings_conversion.h"
#include "fuzz_support.h"

using fuzz_support::check;

namespace {

constexpr std::string_view kHeading = "# mail settings 2\r\n";

bool known_key(std::string_view key)
{
    for (std::string_view k : {"user.name", "line.port", "line.speed", "mail.directory", "mail.editor"})
        if (key == k)
            return true;
    return key.starts_with("other.") && key.size() > 6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view old_text(reinterpret_cast<const char*>(data), size);
    const disks::ConvertedSettings converted = disks::convert_settings(old_text);
    if (!converted.error.empty()) {
        check(converted.text.empty(), "a refusal with a new text");
        check(converted.error.starts_with("line "), "a refusal that names no line");
        return 0;
    }
    const std::string& text = converted.text;
    check(text.starts_with(kHeading), "a new file without its heading");
    std::set<std::string> keys;
    std::size_t at = kHeading.size();
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        check(end != std::string::npos, "a line without its CR LF");
        const std::string_view line = std::string_view(text).substr(at, end - at);
        check(line.find_first_of("\r\n") == std::string_view::npos, "a CR or LF inside a line of the new file");
        const std::size_t eq = line.find(" = ");
        check(eq != std::string_view::npos && known_key(line.substr(0, eq)), "a line of no known key");
        check(keys.insert(std::string(line.substr(0, eq))).second, "a key written twice");
        at = end + 2;
    }
    return 0;
}
