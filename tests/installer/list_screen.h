// A screen for the tests of the pick lists and the error box: the test
// screen with the messages these routines fetch, and a keyboard that types
// one key each time the program finds the BIOS buffer empty, or takes a
// picture of the screen instead where the test asks for one. When its keys are used
// up and the program still waits, the run ends, so no test can hang.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "box_screen.h"
#include "installer/input/get_key.h"
#include "pc/errors.h"
#include "pc/frontend.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace test_lists {

inline const std::string kListMessages = "module 1\n"
                                         "10 \"\\x81\\x9A\"\n"
                                         "41 \"That is not a valid file name.\"\n"
                                         "50 \"F1 Help\"\n"
                                         "51 \"Esc Back\"\n"
                                         "77 \"Disk <INSERT> is full.\"\n"
                                         "886 \"Choose\"\n"
                                         "888 \"Text arrived\"\n"
                                         "890 \"Type, then Enter\"\n"
                                         "module 2\n"
                                         "194 \"RESTART.FLG\"\n"
                                         "203 \":\\\\K7NOTE.TXT\"\n"
                                         "222 \":\\\\K7KEYS.DAT\"\n"
                                         "339 \"DESQ\"\n"
                                         "340 \"TVIEW\"\n"
                                         "341 \"0123456789\"\n"
                                         "344 \"PICKLIST\"\n"
                                         "345 \"INPUTBOX\"\n"
                                         "346 \"\\\\/:.,;-_\"\n";

// BIOS codes of the keys the tests press.
namespace key {
inline constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08;
inline constexpr std::uint16_t kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100;
inline constexpr std::uint16_t kHome = 0x4700, kEnd = 0x4F00, kLeft = 0x4B00, kRight = 0x4D00;
inline constexpr std::uint16_t kCtrlHome = 0x7700, kCtrlEnd = 0x7500, kF1 = 0x3B00, kF5 = 0x3F00;
// A printable character, with a made-up scan code.
constexpr std::uint16_t ch(char c) { return static_cast<std::uint16_t>(0x1000 | static_cast<std::uint8_t>(c)); }
} // namespace key

// Types the steps one at a time, each when the program looks for a key
// and finds the buffer empty; a picture step runs when the program waits.
class KeyFeed : public pc::FrontEnd {
public:
    struct Step {
        std::uint16_t code = 0;
        std::function<void()> picture; // a picture instead of a key when set
    };

    void pump(pc::Pc& pc, pc::PollReason why) override
    {
        if (why != pc::PollReason::key_empty || !pc.keyboard().empty())
            return;
        if (!steps.empty()) {
            Step step = std::move(steps.front());
            steps.pop_front();
            // A picture takes the place of a key: the program finds no key
            // on this look.
            if (step.picture)
                step.picture();
            else
                pc.keyboard().press(step.code);
            return;
        }
        if (++idle_polls_ > kIdleLimit) {
            pc::ProgramExit end;
            end.kind = pc::ProgramExit::Kind::script_ended;
            end.message = "the keys of the test are used up";
            throw end;
        }
    }
    void beep() override { ++beeps; }

    std::deque<Step> steps;
    int beeps = 0;

private:
    static constexpr int kIdleLimit = 50;
    int idle_polls_ = 0;
};

struct ListScreen : test_screen::Boxes {
    KeyFeed feed;

    // `message_source` is the text of the message file on C:.
    explicit ListScreen(const std::string& message_source = kListMessages)
    {
        machine.put("K7SVCMSG.ENC", messages::build_message_file(messages::read_source(message_source, "test")));
        machine.pc->set_front_end(&feed);
        services.screen().NormalFore = 15;
        services.screen().NormalBack = 1;
        installer::GetKey(installer::KeyCall::initialise);
    }
    ~ListScreen() { machine.pc->set_front_end(nullptr); }

    // Keys typed one at a time as the program asks for them.
    void keys(std::initializer_list<std::uint16_t> codes)
    {
        for (std::uint16_t c : codes)
            feed.steps.push_back(KeyFeed::Step {c, {}});
    }
    void type(const std::string& text)
    {
        for (char c : text)
            feed.steps.push_back(KeyFeed::Step {key::ch(c), {}});
    }
    // Rows top to bottom of columns left to right, text and attributes,
    // taken when the program next waits for a key.
    struct Picture {
        std::vector<std::string> text, attributes;
    };
    void picture(Picture& into, int top, int bottom, int left, int right)
    {
        feed.steps.push_back(KeyFeed::Step {0, [this, &into, top, bottom, left, right] {
                                                into.text = text(top, bottom, left, right);
                                                into.attributes = attributes(top, bottom, left, right, kLegend);
                                            }});
    }
    // One look for a key that finds none.
    void no_key() { feed.steps.push_back(KeyFeed::Step {0, [] {}}); }
    // Keys put straight into the BIOS buffer, before anything runs.
    void buffer(std::initializer_list<std::uint16_t> codes)
    {
        for (std::uint16_t c : codes)
            machine.pc->keyboard().press(c);
    }

    // Attribute letters: bare screen, box (normal colours, white on blue),
    // the bar and the typed letters, see-through shadow.
    inline static const std::map<std::uint8_t, char> kLegend {{0x07, '.'}, {0x1F, 'N'}, {0x70, 'B'}, {0x08, 's'}};
};

} // namespace test_lists
