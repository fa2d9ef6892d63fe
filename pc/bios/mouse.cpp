// Pointer, buttons and interrupt 33h.
#include "pc/bios/mouse.h"

#include "pc/machine/machine.h"

#include <algorithm>

namespace pc {

// Keeps pointer position, button state and counters, and answers interrupt 33h from them. The
// front end's side is move_to_cell(), press(), release() and click(); the program reads the result
// through int33(), which polls before it reports buttons. Positions are in units of 8 per text
// cell and are clamped to the range the program has set. The interrupt vector is set only when a
// mouse is present, and its handler captures this, so the object must stay in place.
Mouse::Mouse(Pc& pc) : pc_(pc), buttons_(pc.config().mouse_buttons)
{
    if (present())
        pc_.interrupts().set_vector(0x33, pc_.interrupts().install_rom([this](Regs& r) { int33(r); }));
    reset();
}

// Back to the middle of a 640 by 200 area with the pointer hidden. The button state is left alone,
// so a button that is down stays down.
void Mouse::reset()
{
    x_ = 320;
    y_ = 96;
    min_x_ = 0;
    max_x_ = 639;
    min_y_ = 0;
    max_y_ = 199;
    show_count_ = -1;
    presses_ = releases_ = {};
    handler_ = {};
    handler_mask_ = 0;
}

void Mouse::clamp()
{
    // std::clamp needs a low bound that is not above the high one, which the inner max ensures.
    x_ = std::clamp(x_, min_x_, std::max(min_x_, max_x_));
    y_ = std::clamp(y_, min_y_, std::max(min_y_, max_y_));
}

void Mouse::move_to_cell(int row, int column)
{
    // Cells count from 1: row 13, column 41 gives x 320, y 96.
    x_ = (column - 1) * 8;
    y_ = (row - 1) * 8;
    clamp();
}

void Mouse::press(int button)
{
    if (button < 0 || button > 2 || (button == mouse_button::kMiddle && buttons_ < 3))
        return;
    // Counts and records the position only when the button goes down; a repeated press of a held
    // button changes nothing.
    if (!(state_ & (1 << button))) {
        ++presses_[static_cast<std::size_t>(button)];
        press_x_[static_cast<std::size_t>(button)] = x_;
        press_y_[static_cast<std::size_t>(button)] = y_;
    }
    state_ |= 1 << button;
}

void Mouse::release(int button)
{
    if (button < 0 || button > 2 || !(state_ & (1 << button)))
        return;
    state_ &= ~(1 << button);
    ++releases_[static_cast<std::size_t>(button)];
    release_x_[static_cast<std::size_t>(button)] = x_;
    release_y_[static_cast<std::size_t>(button)] = y_;
}

void Mouse::click(int mask)
{
    for (int b = 0; b < 3; ++b) {
        if (mask & (1 << b))
            press(b);
    }
    // The release is put off so that a program that samples the buttons can see the click. Masking
    // with state_ drops a middle button that press() refused.
    release_pending_ |= mask & state_;
}

void Mouse::int33(Regs& r)
{
    auto button_index = [](std::uint16_t bx) {
        return bx == 0 ? mouse_button::kLeft : bx == 1 ? mouse_button::kRight : mouse_button::kMiddle;
    };
    switch (r.ax) {
    case 0x0000:
    case 0x0021:
        reset();
        r.ax = 0xFFFF;
        r.bx = static_cast<std::uint16_t>(buttons_);
        return;
    case 0x0001:
        // The count stops at 0, while hiding goes on downwards: after two hides from 0 it takes
        // two shows to get back.
        if (show_count_ < 0)
            ++show_count_;
        return;
    case 0x0002:
        --show_count_;
        return;
    case 0x0003:
        pc_.poll();
        r.bx = static_cast<std::uint16_t>(state_);
        r.cx = static_cast<std::uint16_t>(x_);
        r.dx = static_cast<std::uint16_t>(y_);
        // Runs after the registers are filled: this call still reports the clicked button as down,
        // the next one as up.
        if (release_pending_) {
            for (int b = 0; b < 3; ++b) {
                if (release_pending_ & (1 << b))
                    release(b);
            }
            release_pending_ = 0;
        }
        return;
    case 0x0004:
        x_ = r.cx;
        y_ = r.dx;
        clamp();
        return;
    case 0x0005:
    case 0x0006: {
        pc_.poll();
        auto b = static_cast<std::size_t>(button_index(r.bx));
        bool press_info = r.ax == 0x0005;
        r.ax = static_cast<std::uint16_t>(state_);
        r.bx = static_cast<std::uint16_t>(press_info ? presses_[b] : releases_[b]);
        r.cx = static_cast<std::uint16_t>(press_info ? press_x_[b] : release_x_[b]);
        r.dx = static_cast<std::uint16_t>(press_info ? press_y_[b] : release_y_[b]);
        (press_info ? presses_ : releases_)[b] = 0;
        return;
    }
    case 0x0007:
        // Takes the two limits in either order.
        min_x_ = std::min(r.cx, r.dx);
        max_x_ = std::max(r.cx, r.dx);
        clamp();
        return;
    case 0x0008:
        min_y_ = std::min(r.cx, r.dx);
        max_y_ = std::max(r.cx, r.dx);
        clamp();
        return;
    case 0x000C:
        handler_ = FarPtr{r.es, r.dx};
        handler_mask_ = r.cx;
        return;
    case 0x0014: {
        // Saved before the new values go in, because the old handler and mask are returned in the
        // same registers that bring the new ones.
        FarPtr old = handler_;
        std::uint16_t old_mask = handler_mask_;
        handler_ = FarPtr{r.es, r.dx};
        handler_mask_ = r.cx;
        r.es = old.segment;
        r.dx = old.offset;
        r.cx = old_mask;
        return;
    }
    default:
        return;
    }
}

} // namespace pc
