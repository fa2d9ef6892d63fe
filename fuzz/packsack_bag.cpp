// Fuzz target: packsack's envelope list, entries and fragment detection on
// any input, and opensack reading back every bag that packsack wrote.
//
// Input: the envelope list, then the files "f0", "f1", ... beside it, each
// part after a separator line "%%" (see fuzz_support.h). Entries name those
// files, the list, the mailbag or anything else; a file that is exactly one
// file section is a fragment.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "tools/opensack/opensack.h"
#include "tools/packsack/packsack.h"

using fuzz_support::check;

namespace {

// Runs opensack with its standard output caught; gives its status and
// what it printed. The output goes to a file in memory, which needs no
// folder to write in.
std::pair<int, std::string> open_caught(const std::vector<std::string>& args)
{
    std::FILE* caught = ::fdopen(::memfd_create("opensack output", 0), "w+");
    check(caught != nullptr, "cannot make a file for opensack's output");
    std::fflush(stdout);
    const int saved = ::dup(1);
    ::dup2(::fileno(caught), 1);
    const int status = opensack::run(args);
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::string text;
    std::rewind(caught);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, caught)) > 0)
        text.append(buffer, got);
    std::fclose(caught);
    return {status, text};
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
    // brought a bag marker of its own into it: what follows an end-of-bag
    // marker is no longer part of the bag, and a start-of-bag marker ends
    // the bag as cut short. A carried file never can, since
    // only a well-formed fragment is copied as it stands; but an entry or a
    // fragment may name a file that cannot be made here (a NUL byte, no
    // name at all), which opensack reports and counts as a failure.
    const std::string bag = fuzz_support::read_file(dir.path() / "mail.bag");
    check(bag.starts_with("<START OF BAG>\r\nFUZZ INFO\r\n<START OF ENVELOPES>\r\n") &&
              bag.ends_with("<END OF BAG>\r\n"),
          "a bag without its first lines or its end");
    std::filesystem::create_directory(dir.path() / "out");
    const auto [opened, said] = open_caught({"opensack", "mail.bag", "out/env.txt"});
    const bool own_end = parts[0].find("<END OF BAG>") != std::string::npos ||
                         parts[0].find("<START OF BAG>") != std::string::npos;
    const bool unmakeable = said.find("Failed to open file: ") != std::string::npos;
    check(opened == 0 || own_end || unmakeable, "opensack failed on a bag that packsack wrote");
    return 0;
}
