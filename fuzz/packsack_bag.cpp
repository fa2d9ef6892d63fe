// Fuzz target: packsack's envelope list, entries and fragment detection on
// any input, and opensack reading back every bag that packsack wrote.
//
// Input: the envelope list, then the files "f0", "f1", ... beside it, each
// part after a separator line "%%" (see fuzz_support.h). Entries name those
// files, the list, the mailbag or anything else; a file that is exactly one
// file section is a fragment.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bag/path.h"
#include "fuzz_support.h"
#include "tools/opensack/opensack.h"
#include "tools/packsack/packsack.h"

using fuzz_support::check;

namespace {

// Whether a part is a fragment whose header names no file that can be
// made: its name is empty, "." or "..", so opensack reports that it cannot
// create it and ends with status 1.
bool names_no_file(const std::string& part)
{
    if (!part.starts_with("<FILE/"))
        return false;
    const std::size_t colon = part.find(':');
    const std::size_t close = part.find('>');
    if (colon == std::string::npos || close == std::string::npos || colon > close)
        return false;
    const std::string tail = bag::path_tail(part.substr(colon + 1, close - colon - 1));
    return tail.empty() || tail == "." || tail == "..";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::Scratch& dir = fuzz_support::scratch();
    dir.clear();
    const std::vector<std::string> parts = fuzz_support::split_parts(data, size);
    std::set<std::string> allowed = {"list.txt", "mail.bag", "packsack.log"};
    fuzz_support::write_file(dir.path() / "list.txt", parts[0]);
    for (std::size_t i = 1; i < parts.size() && i <= 8; ++i) {
        const std::string name = "f" + std::to_string(i - 1);
        fuzz_support::write_file(dir.path() / name, parts[i]);
        allowed.insert(name);
    }

    const int status = packsack::run({"packsack", "fuzz info", "list.txt", "mail.bag"});
    check(status == 0, "packsack failed on a list it could read");
    for (const std::string& name : dir.names())
        check(allowed.count(name) == 1, "packsack wrote a file it should not");
    check(fuzz_support::read_file(dir.path() / "list.txt") == parts[0], "the list was changed");

    // Every bag that packsack writes unpacks completely, unless the list
    // brought an end-of-bag marker of its own into it: what follows that
    // marker is no longer part of the bag. A carried file never can, since
    // only a well-formed fragment is copied as it stands; but a fragment
    // may name a file that cannot be made, which opensack reports.
    const std::string bag = fuzz_support::read_file(dir.path() / "mail.bag");
    check(bag.starts_with("<START OF BAG>\r\nFUZZ INFO\r\n<START OF ENVELOPES>\r\n") &&
              bag.ends_with("<END OF BAG>\r\n"),
          "a bag without its first lines or its end");
    std::filesystem::create_directory(dir.path() / "out");
    const int opened = opensack::run({"opensack", "mail.bag", "out/env.txt"});
    const bool own_end = parts[0].find("<END OF BAG>") != std::string::npos;
    bool unnamed = false;
    for (std::size_t i = 1; i < parts.size() && i <= 8; ++i)
        unnamed = unnamed || names_no_file(parts[i]);
    check(opened == 0 || own_end || unnamed, "opensack failed on a bag that packsack wrote");
    return 0;
}
