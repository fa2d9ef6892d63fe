// Fuzz target: file names and directories of any text, as entries, header
// lines and command-line paths give them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bag/runtime/host_path.h"
#include "bag/runtime/path.h"
#include "fuzz_support.h"

using fuzz_support::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // A name never holds a separator, so putting it behind a directory can
    // never leave that directory.
    const std::string tail = bag::path_tail(text);
    check(tail.find_first_of(bag::kSeparators) == std::string::npos, "a name holds a separator");
    check(tail.size() <= text.size(), "a name longer than its text");

    // A directory is the start of its path. For a path (which has no line
    // end) it ends with a separator, and the directory of the whole path
    // reaches at least as far as that of the path cut at a blank.
    const std::string dir = bag::path_dir(text);
    const std::string whole = bag::command_path_dir(text);
    check(text.starts_with(dir), "a directory that is not the start of its path");
    check(text.starts_with(whole), "a command-line directory that is not the start of its path");
    if (text.find('\n') == std::string_view::npos) {
        check(dir.empty() || bag::kSeparators.find(dir.back()) != std::string_view::npos,
              "a directory that does not end with a separator");
        check(whole.size() >= dir.size(), "a command-line directory shorter than the cut one");
    }
    return 0;
}
