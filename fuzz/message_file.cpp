// Fuzz target: any bytes as the message file K7SVCMSG.ENC in the folder the
// installer starts from and, after a separator line (see fuzz_support.h),
// as the message cache "msgcache.dat" beside it. The texts of both modules
// are fetched through the message service, once as the program starts and
// once more after the service was suspended for a disk change, which must
// give the same texts: a damaged index or cache may give wrong texts, but
// the service must stay inside its file, its tables and its pool.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_pc.h"
#include "fuzz_support.h"
#include "installer/program/program.h"
#include "pc/machine/errors.h"

using fuzz_support::check;

namespace {

// The first numbers of each module, and the ones the installation uses
// most, far into the tables.
std::vector<int> numbers()
{
    std::vector<int> all;
    for (int n = -1; n <= 40; ++n)
        all.push_back(n);
    for (int n : {57, 70, 127, 136, 150, 161, 228, 356, 404, 603, 616, 639, 648, 928, 16383, 32767})
        all.push_back(n);
    return all;
}

std::vector<std::string> fetch_all()
{
    std::vector<std::string> texts;
    for (int module = 1; module <= 2; ++module)
        for (int n : numbers())
            texts.push_back(installer::GetMessage({module, n}, "[insert]"));
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = fuzz_support::split_parts(data, size);
    fuzz_pc::Machine m(fuzz_pc::Layout{});
    fuzz_support::write_file(m.c() / "K7SVCMSG.ENC", parts[0]);
    if (parts.size() > 1)
        fuzz_support::write_file(m.c() / "msgcache.dat", parts[1]);
    m.start_installer();
    try {
        const std::vector<std::string> first = fetch_all();
        for (const std::string& text : first)
            check(text.size() <= 32767, "a text longer than a message file can hold");
        installer::SuspendMessages();
        check(fetch_all() == first, "the texts changed across a suspended message service");
        installer::MessagePoolFill();
    } catch (const pc::ProgramExit&) {
        // A file the service cannot open ends the program, as it must.
    }
    m.check_contained();
    return 0;
}
