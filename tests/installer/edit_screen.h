// A screen for the line editor and the input boxes: the screen fixture of
// the boxes with the key routines' messages, and a way to look at the
// screen while the editor waits: whenever it finds the key buffer empty,
// the screen is taken down and the next batch of keys typed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "installer/input/get_key.h"
#include "key_machine.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/video.h"
#include "screen_fixture.h"

namespace test_edit {

// Keys as the BIOS stores them (scan code high, character low).
using Keys = std::vector<std::uint16_t>;

inline Keys text(const std::string& typed)
{
    Keys keys;
    for (char c : typed)
        keys.push_back(static_cast<std::uint16_t>(0x1000 | static_cast<unsigned char>(c)));
    return keys;
}
inline Keys extended(int scan) { return {static_cast<std::uint16_t>(scan << 8)}; }
inline Keys operator+(Keys a, const Keys& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline const Keys kEnter = {0x1C0D}, kEsc = {0x011B}, kBackspace = {0x0E08};

struct EditScreen : test_screen::Screen {
    // What the screen held each time the editor looked for a key and
    // found none, and the cursor then.
    struct Shot {
        std::vector<std::string> rows; // rows 1 to 25
        int cursor_row = 0, cursor_col = 0;
        std::uint8_t shape_start = 0, shape_end = 0;
        std::int16_t input_box_active = 0;
    };
    std::vector<Shot> shots;

    EditScreen()
    {
        machine.put("K7SVCMSG.ENC", messages::build_message_file(messages::read_source(test_keys::kKeyMessages, "test")));
        services.screen().NormalFore = 0;
        services.screen().NormalBack = 7;
        installer::GetKey(installer::KeyCall::initialise);
        clear();
    }

    // Runs `edit` with the batches of keys typed one after the other, each
    // once the editor has used up the one before (a snapshot is taken
    // before each batch); a run that still waits after the last batch ends
    // with Esc keys.
    template <typename Edit>
    auto run(const std::vector<Keys>& batches, Edit edit)
    {
        std::size_t next = 0;
        test_screen::InterruptSpy spy(*machine.pc, 0x16, [&](const pc::Regs& in, const pc::Regs& out) {
            if (in.ah() != 0x01 || !out.zero)
                return;
            shots.push_back(shot());
            const Keys keys = next < batches.size() ? batches[next++] : kEsc;
            for (std::uint16_t k : keys)
                machine.pc->keyboard().press(k);
        });
        return edit();
    }

    Shot shot()
    {
        pc::Video& video = machine.pc->video();
        const pc::Console& console = machine.pc->console();
        return Shot {text(1, 25), console.row(), console.column(), video.cursor_start(), video.cursor_end(),
                     services.common().number(44)};
    }
};

} // namespace test_edit
