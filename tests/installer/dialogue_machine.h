// A virtual PC for the questions of the installation: the program's own
// message file on diskette drive A: with the installation list and the
// setup file, an empty diskette drive B:, hard drives C: and D:, and a
// keyboard that types the test's keys one at a time. The state is fresh
// for each machine, as start-up leaves it before the first question.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "installer/cmnsubs/get_key.h"
#include "installer/cmnsubs/services.h"
#include "installer/k7inst/install_state.h"
#include "list_screen.h"
#include "screen_fixture.h"
#include "pc/console.h"
#include "pc/errors.h"
#include "test_support.h"
#include "virtual_pc.h"

namespace test_dialogue {

struct DialogueSetup {
    std::map<char, std::uint64_t> free_space; // bytes before rounding to 512-byte clusters
    std::set<char> read_only;
    char source = 'A';

    static DialogueSetup free_on_c(std::uint64_t bytes)
    {
        DialogueSetup s;
        s.free_space['C'] = bytes;
        return s;
    }
    static DialogueSetup protected_drive(char drive)
    {
        DialogueSetup s;
        s.read_only.insert(drive);
        return s;
    }
    static DialogueSetup started_from(char drive)
    {
        DialogueSetup s;
        s.source = drive;
        return s;
    }
};

struct DialogueMachine {
    testing_support::TempDir a, d;
    test_pc::VirtualPc machine;
    installer::Services services {*machine.pc};
    installer::UseServices use {services};
    test_screen::StandInDriver driver {*machine.pc};
    test_lists::KeyFeed feed;

    explicit DialogueMachine(const DialogueSetup& setup = {})
        : machine([&](pc::Config& config) {
              config.drives.push_back({'A', {a.path()}});
              config.drives.push_back({'B', {}});
              config.drives.push_back({'D', {d.path()}});
              config.free_space = setup.free_space;
              config.read_only = setup.read_only;
              config.start = std::string(1, setup.source) + ":\\INSTALL.EXE";
          })
    {
        const std::string messages = testing_support::read_file(MESSAGE_FILE);
        testing_support::write_file(a / "K7SVCMSG.ENC", messages);
        machine.put("K7SVCMSG.ENC", messages);
        testing_support::write_file(a / "K7SETUP.DAT", "setup\r\n");
        testing_support::write_file(a / "INSTALL.LST", "list\r\nM(0,7,7,0,0) C(1,14,3,0,8)\r\n");
        machine.pc->set_front_end(&feed);
        services.screen().VideoType = "CGA";
        services.screen().VideoSegment = 0xB800;
        services.screen().ExplodeBoxes = 0;
        driver.keep(0xF5, 0x0007);
        driver.keep(0xF6, 0x0700);
        driver.keep(0xFC, 0xB800);
        installer::GetKey(installer::KeyCall::initialise);

        installer::InstallState& state = installer::install_state();
        state = installer::InstallState {};
        state.source_drive = setup.source;
        state.texts.setup_file = installer::GetMessage(2, 150);
        state.texts.acknowledge = installer::GetMessage(1, 616);
        state.texts.title = installer::GetMessage(1, 637);
    }
    ~DialogueMachine() { machine.pc->set_front_end(nullptr); }

    // Keys and texts, in the order the program is to take them.
    DialogueMachine& keys(std::initializer_list<std::uint16_t> codes)
    {
        for (std::uint16_t c : codes)
            feed.steps.push_back(test_lists::KeyFeed::Step {c, {}});
        return *this;
    }
    DialogueMachine& type(const std::string& text)
    {
        for (char c : text)
            feed.steps.push_back(test_lists::KeyFeed::Step {test_lists::key::ch(c), {}});
        return *this;
    }
    // A typed answer and Enter.
    DialogueMachine& answer(const std::string& text)
    {
        type(text);
        return keys({test_lists::key::kEnter});
    }

    // Runs `step`; what ended the program, if anything did.
    std::optional<pc::ProgramExit> run(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const pc::ProgramExit& e) {
            return e;
        }
        return std::nullopt;
    }
    bool keys_used_up() const { return feed.steps.empty(); }
};

} // namespace test_dialogue
