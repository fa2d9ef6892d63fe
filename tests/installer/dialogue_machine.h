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
#include <vector>

#include "installer/hot_keys/key_handoff.h"
#include "installer/input/get_key.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "list_screen.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "pc/console.h"
#include "pc/errors.h"
#include "screen_fixture.h"
#include "test_support.h"
#include "virtual_pc.h"

namespace test_dialogue {

struct DialogueSetup {
    std::map<char, std::uint64_t> free_space; // bytes before rounding to 512-byte clusters
    std::set<char> read_only;
    char source = 'A';
    std::string separate_edition; // when set, the edition that a separate data drive needs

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
    static DialogueSetup other_edition()
    {
        DialogueSetup s;
        s.separate_edition = "SEPARATE";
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
    installer::Program services {*machine.pc};
    installer::UseProgram use {services};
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
        const std::string messages = message_file(setup);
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
        installer::connect_key_hand_offs(services);
        driver.keep(0xFC, 0xB800);
        installer::GetKey(installer::KeyCall::initialise);

        installer::InstallState& state = installer::install_state();
        state = installer::InstallState {};
        state.source_drive = setup.source;
        state.texts.setup_file = installer::GetMessage(2, 150);
        state.texts.acknowledge = installer::GetMessage(1, 616);
        state.texts.title = installer::GetMessage(1, 637);
    }
    // The program's message file, or one made from its sources with the
    // edition a separate data drive needs changed.
    static std::string message_file(const DialogueSetup& setup)
    {
        if (setup.separate_edition.empty())
            return testing_support::read_file(MESSAGE_FILE);
        std::vector<messages::SourceMessage> all;
        for (const char* name : {"english.msg", "disk_names.msg"}) {
            const std::string path = std::string(MESSAGES_DIR) + "/" + name;
            for (messages::SourceMessage& m : messages::read_source(testing_support::read_file(path), path))
                all.push_back(std::move(m));
        }
        for (messages::SourceMessage& m : all)
            if (m.ref.module == 2 && m.ref.number == 353)
                m.text = setup.separate_edition;
        return messages::build_message_file(std::move(all));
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

    // When the program next waits for a key, `text` is to stand on the
    // screen; the texts that did not go into `missing`.
    DialogueMachine& shows(const std::string& text)
    {
        feed.steps.push_back(test_lists::KeyFeed::Step {0, [this, text] {
                                                             if (!on_screen(text))
                                                                 missing.push_back(text);
                                                         }});
        return *this;
    }
    bool on_screen(const std::string& text) const
    {
        const pc::Console& console = machine.pc->console();
        for (int row = 1; row <= 25; ++row) {
            std::string line;
            for (int column = 1; column <= 80; ++column)
                line.push_back(static_cast<char>(console.char_at(row, column)));
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<std::string> missing;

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
