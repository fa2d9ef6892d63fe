// Fuzz target: any bytes as a message file (an .eml, or an mbox when it
// begins "From "), imported by bagmail into an envelope list.
//
// Each run works in a scratch directory: the message file at its top, the
// list and its files in "out". Nothing may appear anywhere else, the
// message file must come through unchanged, a run that fails leaves
// "out" empty, and packsack takes the list of one that succeeds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "bagmail_list_check.h"
#include "fuzz_support.h"
#include "tools/bagmail/bagmail.h"

using fuzz_support::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::Scratch& dir = fuzz_support::scratch();
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    dir.clear();
    fuzz_support::write_file(dir.path() / "in.eml", message);
    std::filesystem::create_directory(dir.path() / "out");
    const int status = bagmail::run({"bagmail", "import", "--list", "out/ENV.LST", "in.eml"}, bag::codec_path_from_environment());
    check(status == 0 || status == 1, "an exit status other than 0 or 1");
    for (const std::string& name : dir.names())
        check(name == "in.eml" || name == "out", "a file written outside the list's folder");
    const bool empty = std::filesystem::is_empty(dir.path() / "out");
    check(status == 0 ? !empty : empty, "a failed import wrote files, or a good one none");
    check(fuzz_support::read_file(dir.path() / "in.eml") == message, "the message file was changed");
    if (status == 0)
        check_imported_list(dir.path() / "out");
    return 0;
}
