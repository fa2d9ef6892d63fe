// Fuzz target: bagsweep on any mailbag, with files beside it to sweep.
//
// Input: the mailbag, then the files "f0", "f1", ... beside it, each part
// after a separator line "%%" (see fuzz_support.h). The mailbag is named
// "bagA", so that an entry "bag" names it as a companion; entries name
// those files, the mailbag or anything else.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/bagsweep/bagsweep.h"

using fuzz_support::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::Scratch& dir = fuzz_support::scratch();
    dir.clear();
    const std::vector<std::string> parts = fuzz_support::split_parts(data, size);
    std::set<std::string> present = {"bagA"};
    fuzz_support::write_file(dir.path() / "bagA", parts[0]);
    for (std::size_t i = 1; i < parts.size() && i <= 8; ++i) {
        const std::string name = "f" + std::to_string(i - 1);
        fuzz_support::write_file(dir.path() / name, parts[i]);
        present.insert(name);
    }

    check(bagsweep::run({"bagsweep", "bagA"}) == 0, "bagsweep failed on a mailbag it could read");
    check(fuzz_support::read_file(dir.path() / "bagA") == parts[0], "the mailbag was changed or deleted");
    for (const std::string& name : dir.names())
        check(present.count(name) == 1, "bagsweep made a file");
    return 0;
}
