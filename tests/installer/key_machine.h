// A virtual PC for the key routines: a message file with the names the key
// input and the line editor fetch, the installer's services current, and
// ways to type keys into the BIOS buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "installer/hot_keys/key_handoff.h"
#include "installer/input/get_key.h"
#include "installer/program/program.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "pc/errors.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "virtual_pc.h"

namespace test_keys {

inline const std::string kKeyMessages = "module 1\n"
                                        "10 \"\\x81\\x9A\"\n"
                                        "50 \"F1 Help\"\n"
                                        "51 \"Esc Go back\"\n"
                                        "888 \"Text arrived\"\n"
                                        "890 \"Type, then Enter\"\n"
                                        "module 2\n"
                                        "69 \"Y\"\n"
                                        "194 \"RESTART.FLG\"\n"
                                        "203 \":\\\\K7NOTE.TXT\"\n"
                                        "222 \":\\\\K7KEYS.DAT\"\n"
                                        "339 \"DESQ\"\n"
                                        "340 \"TVIEW\"\n"
                                        "341 \"0123456789\"\n"
                                        "342 \"J\"\n"
                                        "345 \"INPUTBOX\"\n"
                                        "346 \"\\\\/:.,;-_\"\n";

struct KeyMachine {
    test_pc::VirtualPc machine;
    installer::Program services {*machine.pc};
    installer::UseProgram use {services};

    // `keyboard_file`, when given, is the national Alt-key layout on C:.
    explicit KeyMachine(const std::function<void(pc::Config&)>& adjust = {}, const std::string* keyboard_file = nullptr)
        : machine(adjust)
    {
        installer::connect_key_hand_offs(services);
        machine.put("K7SVCMSG.ENC", messages::build_message_file(messages::read_source(kKeyMessages, "test")));
        if (keyboard_file)
            machine.put("K7KEYS.DAT", *keyboard_file);
        services.screen().VideoType = "CGA";
        services.screen().VideoSegment = 0xB800;
        services.screen().MouseButtons = machine.pc->mouse().buttons();
        installer::GetKey(installer::KeyCall::initialise);
    }

    pc::Pc& pc() { return *machine.pc; }
    // A key as the BIOS stores it: scan code and character.
    void press(int scan, int character = 0, std::uint8_t held = 0)
    {
        pc().keyboard().press(static_cast<std::uint16_t>((scan << 8) | character), held);
    }
    // Printable text, each character with a made-up scan code of 0x10.
    void type(const std::string& text)
    {
        for (char c : text)
            press(0x10, static_cast<unsigned char>(c));
    }
};

// What ended the program, when something did.
inline std::optional<pc::ProgramExit> ended_by(const std::function<void()>& run)
{
    try {
        run();
    } catch (const pc::ProgramExit& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace test_keys
