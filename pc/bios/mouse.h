// The mouse driver of the virtual PC (interrupt 33h): present with 2 or 3
// buttons when the settings say so, else absent (its vector then points at
// an IRET). Positions are in the driver's virtual pixels of the 80x25 text
// screen: 8 by 8 per character cell. Front ends feed it pointer moves and
// button presses and releases; a click from a script holds its buttons down
// until the program has looked at the button state once.
#pragma once

#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

#include <array>
#include <cstdint>

namespace pc {

class Pc;

namespace mouse_button {
inline constexpr int kLeft = 0, kRight = 1, kMiddle = 2;
}

class Mouse {
public:
    explicit Mouse(Pc& pc);

    bool present() const { return buttons_ > 0; }
    int buttons() const { return buttons_; }
    int x() const { return x_; }
    int y() const { return y_; }
    bool visible() const { return show_count_ >= 0; }
    // The cell under the pointer, counted from 1.
    int row() const { return y_ / 8 + 1; }
    int column() const { return x_ / 8 + 1; }

    // Front end input.
    void move_to_cell(int row, int column);
    void press(int button);
    void release(int button);
    // Presses the buttons of `mask` (bit 0 left, 1 right, 2 middle) and
    // lets them go after the next button-state query.
    void click(int mask);

    FarPtr user_handler() const { return handler_; }
    std::uint16_t user_mask() const { return handler_mask_; }

    void int33(Regs& r);

private:
    void reset();
    void clamp();

    Pc& pc_;
    int buttons_ = 0;
    int x_ = 320, y_ = 96;
    int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
    int show_count_ = -1;
    int state_ = 0;          // buttons down
    int release_pending_ = 0; // buttons a click lets go after the next query
    std::array<int, 3> presses_{}, releases_{};
    std::array<int, 3> press_x_{}, press_y_{}, release_x_{}, release_y_{};
    FarPtr handler_{};
    std::uint16_t handler_mask_ = 0;
};

} // namespace pc
