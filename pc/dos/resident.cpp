// Memory, handlers and vectors of a resident program's stub.
#include "pc/dos/resident.h"

#include "pc/dos/dos.h"
#include "pc/machine/errors.h"
#include "pc/machine/machine.h"

namespace pc {

ResidentStub::ResidentStub(Pc& pc, std::uint16_t bytes) : pc_(pc), bytes_(bytes)
{
    // Rounds up to whole 16-byte paragraphs: 32 bytes ask for 2, 33 for 3. The sum is made in int,
    // so a size near 65535 does not wrap before the division.
    auto seg = pc_.dos().allocate(static_cast<std::uint16_t>((bytes + 15) / 16));
    if (!seg.ok())
        throw Fault("no DOS memory left for a resident stub");
    segment_ = seg.value;
    pc_.memory().fill(base(), bytes, 0);
}

ResidentStub::~ResidentStub()
{
    // Newest first: when one vector was hooked twice, putting back the later hook's old value
    // makes the vector equal the earlier hook's entry again, so that one is undone too.
    for (auto it = hooks_.rbegin(); it != hooks_.rend(); ++it) {
        if (pc_.interrupts().vector(it->n) == it->entry)
            pc_.interrupts().set_vector(it->n, it->old);
    }
    for (auto entry : entries_)
        pc_.interrupts().remove(entry);
    pc_.dos().free(segment_);
}

FarPtr ResidentStub::install(std::uint16_t entry, std::string_view signature, Handler handler)
{
    // Keeps the subtraction below from wrapping: entry 16 with a 3-byte signature writes at
    // offsets 13 to 15.
    if (entry < signature.size() || entry >= bytes_)
        throw Fault("a resident entry point must lie inside its stub, after its signature");
    FarPtr at{segment_, entry};
    pc_.memory().write(FarPtr{segment_, static_cast<std::uint16_t>(entry - signature.size())}, signature);
    pc_.memory().set_byte(at, 0xFB); // STI
    pc_.interrupts().install(at, std::move(handler));
    entries_.push_back(at);
    return at;
}

FarPtr ResidentStub::hook(std::uint8_t n, FarPtr entry)
{
    FarPtr old = pc_.interrupts().vector(n);
    pc_.interrupts().set_vector(n, entry);
    hooks_.push_back(Hook{n, entry, old});
    return old;
}

} // namespace pc
