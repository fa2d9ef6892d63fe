// Fuzz target: any bytes as a mailbag file, exported by bagmail as .eml
// files and then imported again.
//
// Each run works in a scratch directory: the mailbag at its top, the
// messages in "eml", the list and its files in "out". Nothing may appear
// anywhere else (the export's work folder is gone after the run), the
// mailbag must come through unchanged, and packsack must take the list
// that an import wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bagmail_list_check.h"
#include "fuzz_support.h"
#include "tools/bagmail/bagmail.h"

using fuzz_support::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::Scratch& dir = fuzz_support::scratch();
    const std::string_view mailbag(reinterpret_cast<const char*>(data), size);
    dir.clear();
    fuzz_support::write_file(dir.path() / "mail.bag", mailbag);
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    int status = bagmail::run({"bagmail", "export", "--eml", "eml", "mail.bag"}, bag::codec_path_from_environment());
    check(status == 0 || status == 1, "an exit status other than 0 or 1");
    for (const std::string& name : dir.names())
        check(name == "mail.bag" || name == "eml", "a file written outside the export's folder");
    check(fuzz_support::read_file(dir.path() / "mail.bag") == mailbag, "the mailbag file was changed");
    std::vector<std::string> args = {"bagmail", "import", "--list", "out/ENV.LST"};
    if (std::filesystem::exists(dir.path() / "eml")) {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "eml"))
            args.push_back("eml/" + entry.path().filename().string());
    }
    if (args.size() > 4) {
        std::filesystem::create_directory(dir.path() / "out");
        status = bagmail::run(args, bag::codec_path_from_environment());
        check(status == 0 || status == 1, "an exit status other than 0 or 1 on import");
        if (status == 0)
            check_imported_list(dir.path() / "out");
    }
    return 0;
}
