// Opening and closing boxes: the box's geometry, the saved screen, the
// growing animation, frame, title and shadow, and the open-box mask.
#include <algorithm>
#include <string>

#include "installer/program/program.h"
#include "installer/screen/box_chars.h"
#include "installer/screen/box_record.h"
#include "installer/screen/box_video.h"
#include "installer/screen/boxes.h"
#include "installer/screen/screen_layout.h"
#include "installer/screen/screen_writer.h"
#include "installer/shared/common_fields.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "pc/bios/video.h"

namespace installer {

namespace {

// Each growth step widens the frame by this much on either side.
constexpr int kGrowColumns = 3;
constexpr int kGrowRows = 1;

constexpr std::uint8_t kSeeThroughShadow = 0x08;
constexpr char kShadowChar = static_cast<char>(box_chars::kShadow);
constexpr char kTopLeft = static_cast<char>(box_chars::kTopLeft);
constexpr char kTopRight = static_cast<char>(box_chars::kTopRight);
constexpr char kHorizontal = static_cast<char>(box_chars::kHorizontal);

// The screen under the frame and the shadow. A box that draws no shadow
// changes nothing beyond its frame, so only the frame is kept then; this
// also keeps the inside that the text routines take from the rectangle
// within the frame.
CellRect saved_rect(const CellRect& inside, bool shadow)
{
    if (shadow)
        return CellRect {inside.top - 1, inside.left - 1, std::min(inside.bottom + 2, pc::kScreenRows),
                         std::min(inside.right + 3, pc::kScreenColumns)};
    return CellRect {inside.top - 1, inside.left - 1, inside.bottom + 1, inside.right + 1};
}

// Waits until the BIOS tick count (interrupt 1Ah) changes; the virtual
// PC's wait ends within a tick, and within the run's limit on a clock
// that stands still.
void wait_for_tick(pc::Pc& pc)
{
    auto ticks = [&pc] {
        pc::Regs r;
        r.ax = 0x0000;
        pc.intr(0x1A, r);
        return (std::uint32_t {r.cx} << 16) | r.dx;
    };
    const std::uint32_t start = ticks();
    for (int tries = 0; tries < 2 && ticks() == start; ++tries)
        pc.wait_tick_change();
}

// Grows the frame from the centre of the inside to its full size, one
// step per clock tick.
void grow_frame(Program& program, const CellRect& target, std::uint8_t attribute)
{
    pc::Pc& pc = program.pc();
    const int w = target.columns() / 2;
    const int h = target.rows() / 2;
    CellRect now {target.top + h, target.left + w, target.bottom - h, target.right - w};
    do {
        now.left = std::max(now.left - kGrowColumns, target.left);
        now.right = std::min(now.right + kGrowColumns, target.right);
        now.top = std::max(now.top - kGrowRows, target.top);
        now.bottom = std::min(now.bottom + kGrowRows, target.bottom);
        draw_frame(program, now, attribute);
        wait_for_tick(pc);
    } while (now.left != target.left || now.right != target.right || now.top != target.top ||
             now.bottom != target.bottom);
}

void draw_title(const CellRect& inside, std::string_view title, int attribute)
{
    const int width = inside.columns();
    if (width < 2)
        return; // no room for the brackets
    std::string edge = kTopLeft + std::string(static_cast<std::size_t>(width), kHorizontal) + kTopRight;
    const std::string label = "[" + std::string(title.substr(0, static_cast<std::size_t>(width - 2))) + "]";
    edge.replace(1, label.size(), label);
    PrintAt(edge, inside.top - 1, inside.left - 1, attribute);
}

void draw_shadow(Program& program, const CellRect& inside)
{
    const CellRect side {inside.top, inside.right + 2, inside.bottom + 1, inside.right + 3};
    const CellRect below {inside.bottom + 2, inside.left + 1, inside.bottom + 2, inside.right + 3};
    const int attribute = program.screen().ShadowAttr;
    if (attribute == 0) {
        set_attributes(program, side, kSeeThroughShadow);
        set_attributes(program, below, kSeeThroughShadow);
        return;
    }
    for (int row = side.top; row <= side.bottom; ++row)
        PrintAt(std::string(static_cast<std::size_t>(side.columns()), kShadowChar), row, side.left, attribute);
    PrintAt(std::string(static_cast<std::size_t>(below.columns()), kShadowChar), below.top, below.left, attribute);
}

} // namespace

int OpenBox(int& top, int& left, int& bottom, int& right, std::string_view title)
{
    while (right - left - 1 < static_cast<int>(title.size())) {
        --left;
        ++right;
    }
    top = std::max(top, kBoxTopRow);
    left = std::max(left, kBoxLeftColumn);
    bottom = std::min(bottom, kBoxBottomRow);
    right = std::min(right, kBoxRightColumn);
    // Corners given the wrong way round still make a box of one cell.
    top = std::min(top, bottom);
    left = std::min(left, right);
    const CellRect inside {top, left, bottom, right};

    Program& program = current_program();
    const ScreenSettings& s = program.screen();
    const bool shadow =
        bottom <= kShadowedBoxBottomRow && right <= kShadowedBoxRightColumn && program.common().number(field::kAbort) == 0;
    BoxRecord record(saved_rect(inside, shadow), shadow);
    save_cells(program, record);

    const std::uint8_t attribute = colour_attribute(s.NormalFore, s.NormalBack);
    const bool full_width = top == kBoxTopRow && left == kBoxLeftColumn && right == kBoxRightColumn;
    if (s.ExplodeBoxes == 0 || full_width)
        draw_frame(program, inside, attribute);
    else
        grow_frame(program, inside, attribute);
    if (!title.empty())
        draw_title(inside, title, attribute);
    if (shadow)
        draw_shadow(program, inside);

    const int handle = record.store();
    mark_box_open(handle, true);
    return handle;
}

void CloseBox(int handle)
{
    if (handle < 0) {
        for (int h : open_box_handles())
            block_store().free(h);
        clear_open_boxes();
        return;
    }
    if (handle == 0 || !box_is_open(handle))
        return;
    const auto record = BoxRecord::load(handle);
    block_store().free(handle);
    mark_box_open(handle, false);
    if (record)
        restore_cells(current_program(), *record);
}

} // namespace installer
