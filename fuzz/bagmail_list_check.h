// What the two bagmail targets ask of every envelope list that an import
// wrote: packsack takes it whole, so no line of it is a bag marker and no
// entry line holds an empty part (which packsack would take for a file
// without a name).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "bag/codec/codec_path.h"
#include "bag/runtime/envelope.h"
#include "fuzz_support.h"
#include "tools/packsack/packsack.h"

inline void check_imported_list(const std::filesystem::path& folder)
{
    const std::string list = fuzz_support::read_file(folder / "ENV.LST");
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find("\r\n", at);
        fuzz_support::check(end != std::string::npos, "a list line without its line end");
        const std::string_view line = std::string_view(list).substr(at, end - at);
        at = end + 2;
        fuzz_support::check(!bag::is_bag_marker(line), "a bag marker in an imported list");
        if (bag::is_entry(line))
            fuzz_support::check(!line.ends_with('*') && line.find("**") == std::string_view::npos,
                                "an empty entry in an imported list");
    }
    const int packed = packsack::run({"packsack", "fuzz", (folder / "ENV.LST").string(), (folder / "CHECK.BAG").string()},
                                     bag::codec_path_from_environment());
    fuzz_support::check(packed == 0, "packsack refused an imported list");
}
