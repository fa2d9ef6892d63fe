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

// Runs a tool with its standard output caught; gives its status and what
// it printed.
template <class Tool>
std::pair<int, std::string> run_caught(Tool tool, const std::vector<std::string>& args)
{
    std::FILE* caught = ::fdopen(::memfd_create("tool output", 0), "w+");
    check(caught != nullptr, "cannot make a file for the tool's output");
    std::fflush(stdout);
    const int saved = ::dup(1);
    ::dup2(::fileno(caught), 1);
    const int status = tool(args);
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

    const bag::CodecPath codec = bag::codec_path_from_environment();
    const auto [status, refusal] = run_caught([codec](const auto& args) { return packsack::run(args, codec); },
                                              {"packsack", "fuzz info", "list.txt", "mail.bag"});
    for (const std::string& name : dir.names())
        check(allowed.count(name) == 1, "packsack wrote a file it should not");
    check(fuzz_support::read_file(dir.path() / "list.txt") == parts[0], "the list was changed");
    // A list that would make a bag opensack cannot read back (a marker
    // line, an entry too long or under a temporary file's name) is refused
    // with nothing written; any other list it can read gives a bag.
    if (status != 0) {
        check(refusal.starts_with("\n list.txt HOLDS "), "packsack failed on a list it could read");
        check(fuzz_support::read_file(dir.path() / "mail.bag").empty(), "a refused list left part of a bag");
        return 0;
    }

    // Every bag that packsack writes unpacks completely: a carried file
    // never brings a marker of its own, since only a well-formed fragment
    // is copied as it stands. An entry may name a file that opensack will
    // not make here (the envelope file, its log), which it reports and
    // counts as a failure.
    const std::string bag = fuzz_support::read_file(dir.path() / "mail.bag");
    check(bag.starts_with("<START OF BAG>\r\nFUZZ INFO\r\n<START OF ENVELOPES>\r\n") &&
              bag.ends_with("<END OF BAG>\r\n"),
          "a bag without its first lines or its end");
    std::filesystem::create_directory(dir.path() / "out");
    const auto [opened, said] = run_caught([codec](const auto& args) { return opensack::run(args, codec); },
                                           {"opensack", "mail.bag", "out/env.txt"});
    const bool unmakeable = said.find("Failed to open file: ") != std::string::npos;
    check(opened == 0 || unmakeable, "opensack failed on a bag that packsack wrote");
    return 0;
}
