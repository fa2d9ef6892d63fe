// Loading a translation table from the first place that holds its file,
// and applying it to text and to blocks of bytes.
#include "bag/runtime/xlate.h"

#include "bag/runtime/dos_file.h"
#include "support/data_files.h"

namespace bag {

std::optional<XlateTable> xlate_load(const std::string& path)
{
    // For "a/b.chc" the directory is "a/" and the name "b.chc"; without a slash the directory
    // stays empty.
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::optional<std::string> found = support::find_data_file(name, support::config_dirs(dir));
    if (!found)
        return std::nullopt;
    InFile file(*found, Mode::binary);
    if (!file.is_open())
        return std::nullopt;
    char raw[256];
    if (file.read(raw, sizeof raw) != sizeof raw)
        return std::nullopt;
    XlateTable table;
    for (std::size_t b = 0; b < 256; ++b) {
        // Where plain char is signed, byte 255 would read as -1 and miss the test below without
        // this cast.
        auto entry = static_cast<unsigned char>(raw[b]);
        table.map[b] = entry == 255 ? 191 : entry;
    }
    return table;
}

std::size_t xlate_apply(const XlateTable& table, unsigned char* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // A NUL stops the loop before the lookup, so the table's entry 0 is never used.
        if (data[i] == 0)
            return i;
        unsigned char to = table.map[data[i]];
        // The 0 is stored before the return, so data[i] changes although the count leaves it out.
        data[i] = to;
        if (to == 0)
            return i;
    }
    return n;
}

void xlate_apply(const std::optional<XlateTable>& table, std::string& text)
{
    if (!table)
        return;
    auto* bytes = reinterpret_cast<unsigned char*>(text.data());
    // The count is at most the old size, so this only shortens: "abc" with 'b' mapped to 0 keeps
    // one character.
    text.resize(xlate_apply(*table, bytes, text.size()));
}

} // namespace bag
