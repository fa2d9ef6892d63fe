// A screen for the hot-key tests: the pick lists' screen and key feed with
// the messages the hot keys fetch, a resident driver whose line answers a
// test sets, and hooks that write down what the hot keys hand on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installer/hot_keys/hot_key_hooks.h"
#include "installer/program/prompt_stack.h"
#include "list_screen.h"
#include "pc/resident.h"

namespace test_hot_keys {

inline const std::string kHotKeyMessages = test_lists::kListMessages +
                                           "module 1\n"
                                           "145 \"Not while another key's window is open.\"\n"
                                           "149 \"Help for this screen\"\n"
                                           "776 \"Slow,Fast,Off\"\n"
                                           "777 \"Monitor\"\n"
                                           "779 \"Line\"\n"
                                           "780 \"off\"\n"
                                           "873 \"File to edit:\"\n"
                                           "875 \"Path to show:\"\n"
                                           "module 2\n"
                                           "179 \":\\\\WATCH.TXT\"\n"
                                           "180 \"WATCH.TXT\"\n"
                                           "181 \":\\\\MONITOR.ON\"\n"
                                           "188 \"LINE.TBL\"\n"
                                           "216 \"MEMORY.FLG\"\n"
                                           "328 \"[0123456789;?\"\n"
                                           "336 \"EMULATE\"\n"
                                           "337 \"HELPBOX\"\n";

// BIOS codes of the hot keys (character 0, the scan code high).
namespace key {
inline constexpr std::uint16_t kAltE = 0x1200, kAltT = 0x1400, kAltX = 0x2D00, kAltV = 0x2F00, kAltM = 0x3200;
} // namespace key

// The mail service's line as the driver reports it: the answer to the port
// question (0E00h) and to the port status (0300h), and the ports asked.
struct LineDriver {
    std::uint16_t port_answer = 0xFFFF;
    std::uint16_t status_answer = 0;
    int port_questions = 0;
    std::vector<std::uint16_t> status_ports;

    explicit LineDriver(pc::Pc& pc) : stub_(pc, 32)
    {
        const pc::FarPtr entry = stub_.install(16, "K7S", [this, &pc](pc::Regs& r) {
            if (r.ah() == 0x0E) {
                ++port_questions;
                r.ax = port_answer;
            } else if (r.ah() == 0x03) {
                status_ports.push_back(r.dx);
                r.ax = status_answer;
            } else {
                pc.interrupts().call_far(old_, r);
            }
        });
        old_ = stub_.hook(0x14, entry);
    }

private:
    pc::ResidentStub stub_;
    pc::FarPtr old_ {};
};

// What the hooks were given, and prompt string 1 at the time.
struct Handed {
    std::string hook, argument, prompt_1, file_name;
    bool operator==(const Handed&) const = default;
};

struct HotKeyScreen : test_lists::ListScreen {
    LineDriver line {*machine.pc};
    std::vector<Handed> handed;

    HotKeyScreen() : ListScreen(kHotKeyMessages)
    {
        installer::HotKeyHooks& hooks = installer::hot_key_hooks();
        hooks.name = [this](const std::string& name) { note("name", name); };
        hooks.line = [this] { note("line", ""); };
        hooks.emulation = [this](const std::string& module) { note("emulation", module); };
        hooks.path = [this](const std::string& path) { note("path", path); };
        hooks.feature = [this](int scan) { note("feature", std::to_string(scan)); };
    }
    ~HotKeyScreen() { installer::hot_key_hooks() = {}; }

    void note(const std::string& hook, const std::string& argument)
    {
        handed.push_back({hook, argument, installer::PromptString(1), installer::hot_key_file_name()});
    }
};

} // namespace test_hot_keys
