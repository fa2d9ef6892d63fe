// Fuzz target: replymemo's envelope pass and its memos on any input.
//
// Input: the received envelope lines, then the body files "b0", "b1", ...
// beside them, each part after a separator line "%%" (see
// fuzz_support.h). Body entries name those files, the input, the output,
// the work file or anything else.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/replymemo/memo.h"
#include "tools/replymemo/reply_pass.h"

using fuzz_support::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::Scratch& dir = fuzz_support::scratch();
    dir.clear();
    const std::vector<std::string> parts = fuzz_support::split_parts(data, size);
    // The work file may stay behind, holding the head of a memo whose body
    // could not be opened.
    std::set<std::string> allowed = {"in.txt", "out.txt", replymemo::kWorkFile};
    fuzz_support::write_file(dir.path() / "in.txt", parts[0]);
    for (std::size_t i = 1; i < parts.size() && i <= 8; ++i) {
        const std::string name = "b" + std::to_string(i - 1);
        fuzz_support::write_file(dir.path() / name, parts[i]);
        allowed.insert(name);
    }

    check(replymemo::run("in.txt", "out.txt") == 0, "replymemo failed on an input it could read");
    for (const std::string& name : dir.names())
        check(allowed.count(name) == 1, "replymemo left a file it should not");
    check(fuzz_support::read_file(dir.path() / "in.txt") == parts[0], "the input was changed");
    return 0;
}
