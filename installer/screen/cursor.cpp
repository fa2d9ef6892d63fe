// The cursor and colour state of the console, read through the BIOS data
// area and one trial write.
#include "installer/screen/cursor.h"

#include <cstdint>

#include "installer/program/program.h"
#include "installer/screen/screen_layout.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"
#include "pc/bios/video.h"

namespace installer {

namespace {

// The colours are tried on the status line's first cell.
constexpr int kTrialRow = kStatusRow;
constexpr std::uint8_t kStartLineBits = 0x1F;
constexpr std::uint8_t kHiddenBit = 0x20;
constexpr std::uint8_t kBlinkBit = 0x80;

} // namespace

CursorState SaveCursor()
{
    pc::Pc& pc = current_program().pc();
    pc::Console& console = pc.console();
    const pc::Memory& memory = pc.memory();

    CursorState state;
    state.row = console.row();
    state.column = console.column();
    const std::uint8_t start = memory.bda_byte(pc::bda::kCursorStart);
    state.start = start & kStartLineBits;
    state.end = memory.bda_byte(pc::bda::kCursorEnd);
    state.visible = (start & kHiddenBit) == 0;

    const std::uint8_t old_char = console.char_at(kTrialRow, 1);
    const std::uint8_t old_attribute = console.attribute_at(kTrialRow, 1);
    const std::uint8_t colours = console.attribute();
    console.show_cursor(false);
    console.locate(kTrialRow, 1);
    console.print(" ");
    const std::uint8_t seen = console.attribute_at(kTrialRow, 1);
    state.fore = (seen & 0x0F) + ((seen & kBlinkBit) != 0 ? 16 : 0);
    state.back = (seen >> 4) & 0x07;

    // The cell is put back through the video BIOS, which takes every byte
    // as a character (the console would act on a CR or LF).
    pc.video().put(kTrialRow - 1, 0, old_char, old_attribute);
    console.set_attribute(colours);
    console.locate(state.row, state.column);
    console.show_cursor(state.visible);
    return state;
}

void RestoreCursor(const CursorState& saved)
{
    pc::Console& console = current_program().pc().console();
    console.color(saved.fore, saved.back);
    console.cursor_shape(saved.start, saved.end);
    console.locate(saved.row, saved.column);
    console.show_cursor(saved.visible);
}

} // namespace installer
