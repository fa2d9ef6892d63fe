// A screen for the tests of the screen helpers and the boxes: the virtual
// PC with a message file on C:, the installer's services made current, a
// stand-in resident driver that keeps the values it is given, and ways to
// read the screen back as rows of text or of attribute letters.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installer/hot_keys/key_handoff.h"
#include "installer/program/program.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "pc/cp437.h"
#include "pc/resident.h"
#include "pc/video.h"
#include "virtual_pc.h"

namespace test_screen {

// The messages the screen helpers fetch: the display type that asks for a
// shadow-buffer refresh and the one-shot notice file.
inline const std::string kMessages = "module 2\n"
                                     "203 \":\\\\K7NOTE.TXT\"\n"
                                     "340 \"TVIEW\"\n";

// Answers the driver's store (AL = 0) and read-back (AL = 1) calls of
// functions F5h to FEh, as the resident driver does.
class StandInDriver {
public:
    explicit StandInDriver(pc::Pc& pc) : stub_(pc, 32)
    {
        const pc::FarPtr entry = stub_.install(16, "K7S", [this](pc::Regs& r) {
            ++calls;
            if (r.ah() < 0xF5 || r.ah() > 0xFE)
                return;
            std::uint16_t& kept = kept_[static_cast<std::size_t>(r.ah() - 0xF5)];
            if (r.al() == 0)
                kept = r.dx;
            else if (r.al() == 1)
                r.ax = kept;
        });
        stub_.hook(0x14, entry);
    }
    void keep(std::uint8_t function, std::uint16_t value) { kept_[static_cast<std::size_t>(function - 0xF5)] = value; }
    int calls = 0;

private:
    pc::ResidentStub stub_;
    std::array<std::uint16_t, 0xFE - 0xF5 + 1> kept_ {};
};

// Watches the calls of one interrupt: each call is passed on to the handler
// that was there, then `seen` gets the registers in and out.
class InterruptSpy {
public:
    using Seen = std::function<void(const pc::Regs& in, const pc::Regs& out)>;
    InterruptSpy(pc::Pc& pc, std::uint8_t n, Seen seen) : stub_(pc, 32), seen_(std::move(seen))
    {
        const pc::FarPtr entry = stub_.install(16, "", [this, &pc](pc::Regs& r) {
            const pc::Regs in = r;
            pc.interrupts().call_far(old_, r);
            seen_(in, r);
        });
        old_ = stub_.hook(n, entry);
    }

private:
    pc::ResidentStub stub_;
    Seen seen_;
    pc::FarPtr old_ {};
};

struct Screen {
    test_pc::VirtualPc machine;
    installer::Program services {*machine.pc};
    installer::UseProgram use {services};
    StandInDriver driver {*machine.pc};

    // A screen, blank in grey on black, with the screen colours white on
    // blue and the normal colours black on grey, in the driver too. `adjust`
    // may change the machine's settings; a monochrome display gets the
    // monochrome buffer.
    explicit Screen(const std::function<void(pc::Config&)>& adjust = {}) : machine(adjust)
    {
        installer::connect_key_hand_offs(services);
        machine.put("K7SVCMSG.ENC", messages::build_message_file(messages::read_source(kMessages, "test")));
        const bool mono = machine.pc->video().monochrome();
        const std::uint16_t segment = mono ? pc::kMonoVideoSegment : pc::kColourVideoSegment;
        installer::ScreenSettings& s = services.screen();
        s.VideoType = mono ? "MONO" : "CGA";
        s.VideoSegment = segment;
        s.ScreenFore = 15;
        s.ScreenBack = 1;
        driver.keep(0xF5, 0x010F);
        driver.keep(0xF6, 0x0700);
        driver.keep(0xF7, 0x0000);
        driver.keep(0xFC, segment);
        driver.keep(0xFD, 0);
        driver.keep(0xFE, 0);
    }

    pc::Memory& mem() { return machine.pc->memory(); }
    // The cell at (row, column), counted from 1, of the settings' screen buffer.
    pc::FarPtr cell(int row, int column)
    {
        const installer::ScreenSettings& s = services.screen();
        return pc::FarPtr {s.VideoSegment, static_cast<std::uint16_t>(s.VideoOffset + 160 * (row - 1) + 2 * (column - 1))};
    }
    std::uint8_t char_at(int row, int column) { return mem().byte(cell(row, column)); }
    std::uint8_t attribute_at(int row, int column) { return mem().byte(cell(row, column).plus(1)); }

    // Rows top to bottom (counted from 1) of columns left to right, as
    // UTF-8 text.
    std::vector<std::string> text(int top, int bottom, int left = 1, int right = 80)
    {
        std::vector<std::string> rows;
        for (int r = top; r <= bottom; ++r) {
            std::string bytes;
            for (int c = left; c <= right; ++c)
                bytes += static_cast<char>(char_at(r, c));
            rows.push_back(pc::cp437_to_utf8(bytes));
        }
        return rows;
    }

    // The same rows with each attribute shown as the letter `legend` gives
    // it, '?' for one it does not name.
    std::vector<std::string> attributes(int top, int bottom, int left, int right,
                                        const std::map<std::uint8_t, char>& legend)
    {
        std::vector<std::string> rows;
        for (int r = top; r <= bottom; ++r) {
            std::string row;
            for (int c = left; c <= right; ++c) {
                auto it = legend.find(attribute_at(r, c));
                row += it == legend.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Blanks in grey on black everywhere.
    void clear()
    {
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c)
                mem().set_word(cell(r, c), 0x0720);
    }

    // Fills the whole screen with a pattern of characters and attributes,
    // so that a restore that misses a cell shows.
    void fill_pattern()
    {
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c)
                mem().set_word(cell(r, c), static_cast<std::uint16_t>(((0x07 + (c % 3) * 0x10) << 8) |
                                                                     ('a' + (r * 7 + c) % 26)));
    }

    // The bytes of the visible screen.
    std::string memory() { return mem().read_string(cell(1, 1), 4000); }
};

} // namespace test_screen
