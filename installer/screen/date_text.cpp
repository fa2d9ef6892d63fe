// The date text of the header line, and the country settings it reads once.
#include "installer/screen/date_text.h"

#include <array>
#include <cstdint>

#include "installer/program/program.h"
#include "installer/screen/screen_state.h"
#include "installer/shared/common_fields.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

namespace installer {

namespace {

// The country information buffer of function 38h.
constexpr std::uint16_t kCountryParagraphs = 3; // 34 bytes and room to spare
constexpr std::uint16_t kDateFormatAt = 0;
constexpr std::uint16_t kDateSeparatorAt = 11;
constexpr std::uint16_t kTimeSeparatorAt = 13;
constexpr std::uint16_t kTimeFormatAt = 17;

// Which of year (0), month (1) and day (2) stands first, second and third,
// by date format.
constexpr std::array<std::array<int, 3>, 3> kOrders {{
    {1, 2, 0}, // 0: month, day, year
    {2, 1, 0}, // 1: day, month, year
    {0, 1, 2}, // 2: year, month, day
}};

void read_country(pc::Pc& pc, ScreenState& state)
{
    state.country_read = true;
    const auto buffer = pc.dos().allocate(kCountryParagraphs);
    if (!buffer.ok())
        return;
    pc::Regs r;
    r.ax = 0x3800;
    r.ds = buffer.value;
    r.dx = 0;
    pc.intr(0x21, r);
    const pc::Memory& m = pc.memory();
    const pc::FarPtr at {buffer.value, 0};
    if (!r.carry) {
        state.date_format = m.word(at.plus(kDateFormatAt));
        state.date_separator = static_cast<char>(m.byte(at.plus(kDateSeparatorAt)));
        CommonData& common = common_data();
        common.put_number(field::kTimeSeparator, m.byte(at.plus(kTimeSeparatorAt)));
        common.put_number(field::kHour24, m.byte(at.plus(kTimeFormatAt)) & 1);
    }
    pc.dos().free(buffer.value);
}

} // namespace

std::optional<std::string> DateText()
{
    Program& program = current_program();
    pc::Pc& pc = program.pc();
    ScreenState& state = screen_state(program);
    if (!state.country_read)
        read_country(pc, state);

    pc::Regs r;
    r.ax = 0x2A00;
    pc.intr(0x21, r);
    const std::array<int, 3> parts {r.cx, r.dh(), r.dl()};

    if (state.date_format < 0 || state.date_format >= static_cast<int>(kOrders.size()))
        return std::nullopt;
    const auto& order = kOrders[static_cast<std::size_t>(state.date_format)];
    const std::string sep(1, state.date_separator);
    return " " + std::to_string(parts[order[0]]) + sep + std::to_string(parts[order[1]]) + sep +
           std::to_string(parts[order[2]]);
}

} // namespace installer
