// Fuzz target: any bytes as a whole mailbag file, unpacked by opensack in
// decoding mode and in keep-encoded mode.
//
// Each run works in a scratch directory: the mailbag file and "uxed.txt"
// at its top, the envelope file and every carried file in "out". Nothing
// else may appear there, and the mailbag file must come through unchanged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "tools/opensack/opensack.h"

using fuzz_support::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::Scratch& dir = fuzz_support::scratch();
    const std::string_view mailbag(reinterpret_cast<const char*>(data), size);
    for (const char* mode : {"0", "1"}) {
        dir.clear();
        fuzz_support::write_file(dir.path() / "mail.bag", mailbag);
        std::filesystem::create_directory(dir.path() / "out");
        const int status =
            opensack::run({"opensack", "mail.bag", "out/env.txt", mode}, bag::codec_path_from_environment());
        check(status == 0 || status == 1, "an exit status other than 0 or 1");
        for (const std::string& name : dir.names())
            check(name == "mail.bag" || name == "out" || name == "uxed.txt",
                  "a file written outside the envelope file's directory");
        check(fuzz_support::read_file(dir.path() / "mail.bag") == mailbag,
              "the mailbag file was changed");
    }
    return 0;
}
