// The entry checks, each through the interrupt that a program at its entry
// point has: the video BIOS, DOS, the mouse driver and the expanded-memory
// manager.
#include "installer/entry/entry_checks.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/dos/dos.h"
#include "pc/machine/errors.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

namespace installer {

namespace {

constexpr std::uint8_t kIret = 0xCF;
constexpr std::uint8_t kEmsBusy = 0x82;
// A manager that stays busy for this many ticks (five seconds) counts as
// failing, so that the start cannot hang on it.
constexpr std::uint32_t kEmsBusyTicks = 91;
constexpr std::uint32_t kVectorTableLinear = 0;
constexpr std::uint32_t kKeptDosByte = 0x0504; // left as it is when the DOS bytes go back

pc::Regs call(pc::Pc& pc, std::uint8_t n, pc::Regs r)
{
    pc.intr(n, r);
    return r;
}

pc::FarPtr linear(std::uint32_t address)
{
    return pc::FarPtr {static_cast<std::uint16_t>(address >> 4), static_cast<std::uint16_t>(address & 0xF)};
}

pc::FarPtr dos_vector(pc::Pc& pc, std::uint8_t n)
{
    const pc::Regs r = call(pc, 0x21, pc::Regs {.ax = static_cast<std::uint16_t>(0x3500 | n)});
    return pc::FarPtr {r.es, r.bx};
}

void note_mouse(pc::Pc& pc, EntryState& state)
{
    const pc::FarPtr vector = dos_vector(pc, 0x33);
    if (vector.is_null() || pc.memory().byte(vector) == kIret)
        return;
    if (call(pc, 0x33, pc::Regs {.ax = 0x0000}).ax != 0xFFFF)
        return;
    state.mouse = true;
    // Swapping in a handler of our own (none, for no events) gives the one
    // in force; swapping that back at once leaves it unchanged.
    const pc::Regs noted = call(pc, 0x33, pc::Regs {.ax = 0x0014});
    state.mouse_handler = pc::FarPtr {noted.es, noted.dx};
    state.mouse_mask = noted.cx;
    call(pc, 0x33, pc::Regs {.ax = 0x0014, .cx = noted.cx, .dx = noted.dx, .es = noted.es});
}

// DOS terminate with exit code 0. The host is told `last_words` too, as
// the screen that shows them is gone once the terminal is restored.
[[noreturn]] void end_program(pc::Pc& pc, std::string_view last_words)
{
    try {
        call(pc, 0x21, pc::Regs {.ax = 0x4C00});
    } catch (pc::ProgramExit& end) {
        end.message = std::string(last_words);
        throw;
    }
    pc.dos().terminate(0);
}

[[noreturn]] void refuse_old_dos(pc::Pc& pc)
{
    // The text goes through the DOS string output, "$"-terminated, from the
    // command tail of the program's own segment prefix (function 51h, which
    // the old DOS has too), which the program no longer needs.
    const pc::FarPtr text {call(pc, 0x21, pc::Regs {.ax = 0x5100}).bx, 0x80};
    pc.memory().write(text, std::string(kDosVersionText) + "\x07$");
    call(pc, 0x21, pc::Regs {.ax = 0x0900, .dx = text.offset, .ds = text.segment});
    end_program(pc, kDosVersionText);
}

// The video BIOS teletype, one character at a time.
void teletype(pc::Pc& pc, std::string_view text)
{
    for (char c : text)
        call(pc, 0x10, pc::Regs {.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c))});
}

[[noreturn]] void fail_expanded_memory(pc::Pc& pc, const EntryState& state)
{
    call(pc, 0x10, pc::Regs {.ax = 0x0003});
    call(pc, 0x10, pc::Regs {.ax = 0x0200, .dx = 23 << 8}); // row 23, column 0
    teletype(pc, std::string(kSwapErrorText) + "\r\n" + kTerminateText + "\x07\r\n");

    pc::Memory& m = pc.memory();
    m.write(linear(kVectorTableLinear), std::span<const std::uint8_t>(state.vector_table));
    const std::uint8_t kept = m.byte(linear(kKeptDosByte));
    m.write(linear(pc::kDosDataLinear), std::span<const std::uint8_t>(state.dos_data));
    m.set_byte(linear(kKeptDosByte), kept);

    call(pc, 0x21, pc::Regs {.ax = 0x4900, .es = m.word(pc::FarPtr {state.psp, 0x2C})}); // the environment
    call(pc, 0x21, pc::Regs {.ax = 0x4900, .es = state.psp});
    end_program(pc, std::string(kSwapErrorText) + "\n" + kTerminateText);
}

// One request of the expanded-memory manager, repeated while it answers
// busy; nothing when it fails.
std::optional<pc::Regs> ems_request(pc::Pc& pc, std::uint8_t function)
{
    for (std::uint32_t waited = 0;; ++waited) {
        const pc::Regs r = call(pc, 0x67, pc::Regs {.ax = static_cast<std::uint16_t>(function << 8)});
        if (r.ah() == 0)
            return r;
        if (r.ah() != kEmsBusy || waited == kEmsBusyTicks)
            return std::nullopt;
        pc.wait_ticks(1);
    }
}

// Whether the manager's device opens and answers the output-status request.
// Its name is put into a paragraph of DOS memory of its own, so that the
// program's segment prefix stays as it was at entry.
bool ems_device_answers(pc::Pc& pc)
{
    const pc::Regs allocated = call(pc, 0x21, pc::Regs {.ax = 0x4800, .bx = 1});
    if (allocated.carry)
        return false;
    const pc::FarPtr name {allocated.ax, 0};
    pc.memory().write_asciiz(name, "EMMXXXX0");
    const pc::Regs open = call(pc, 0x21, pc::Regs {.ax = 0x3D00, .dx = name.offset, .ds = name.segment});
    call(pc, 0x21, pc::Regs {.ax = 0x4900, .es = name.segment});
    if (open.carry)
        return false;
    const pc::Regs status = call(pc, 0x21, pc::Regs {.ax = 0x4407, .bx = open.ax});
    call(pc, 0x21, pc::Regs {.ax = 0x3E00, .bx = open.ax});
    return !status.carry && status.al() == 0xFF;
}

void probe_expanded_memory(pc::Pc& pc, EntryState& state)
{
    if (!ems_device_answers(pc))
        return;
    if (!ems_request(pc, 0x40))
        fail_expanded_memory(pc, state);
    const auto version = ems_request(pc, 0x46);
    if (!version)
        fail_expanded_memory(pc, state);
    state.ems_version = version->al();
    if (state.ems_version < 0x32)
        return;
    const auto frame = ems_request(pc, 0x41);
    if (!frame)
        fail_expanded_memory(pc, state);
    const auto pages = ems_request(pc, 0x42);
    if (!pages)
        fail_expanded_memory(pc, state);
    state.ems = true;
    state.ems_frame = frame->bx;
    state.ems_free = pages->bx;
    state.ems_total = pages->dx;
}

} // namespace

EntryState EntryChecks(pc::Pc& pc)
{
    EntryState state;

    state.ega = call(pc, 0x10, pc::Regs {.ax = 0x1200, .bx = 0x0010}).bl() != 0x10;

    state.vector66 = dos_vector(pc, 0x66);
    state.vector16 = dos_vector(pc, 0x16);
    state.vector15 = dos_vector(pc, 0x15);

    note_mouse(pc, state);

    state.dos_major = call(pc, 0x21, pc::Regs {.ax = 0x3000}).al();
    if (state.dos_major < 3)
        refuse_old_dos(pc);

    state.psp = call(pc, 0x21, pc::Regs {.ax = 0x6200}).bx;

    pc::Memory& m = pc.memory();
    m.read(linear(kVectorTableLinear), std::span<std::uint8_t>(state.vector_table));
    m.read(linear(pc::kDosDataLinear), std::span<std::uint8_t>(state.dos_data));

    probe_expanded_memory(pc, state);

    m.read(pc::FarPtr {state.psp, 0}, std::span<std::uint8_t>(state.psp_copy));
    return state;
}

} // namespace installer
