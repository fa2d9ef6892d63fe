// A virtual PC for the configuration check and the entry layer: the machine
// set up as a test asks (display, multitasker, mouse, DOS, expanded
// memory), a small message file in C:\, the installer's services current,
// and, when wanted, a resident driver that carries the signature, keeps
// what it is told and notes every call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "installer/program/program.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "pc/machine.h"
#include "pc/regs.h"
#include "pc/resident.h"
#include "pc/settings.h"
#include "virtual_pc.h"

namespace test_pc {

// The messages the start of the program reaches.
inline const char* const kStartMessages = "module 1\n"
                                          "79 \"No driver.\"\n"
                                          "module 2\n"
                                          "194 \"RESTART.FLG\"\n"
                                          "340 \"TVIEW\"\n";

struct ConfigMachine {
    VirtualPc machine;
    pc::Pc* pc;
    std::unique_ptr<pc::ResidentStub> driver;
    std::unique_ptr<installer::Program> services;
    std::unique_ptr<installer::UseProgram> use;
    // The driver's calls, AX and DX, in order; and what it keeps by function.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> calls;
    std::map<std::uint8_t, std::uint16_t> kept;

    explicit ConfigMachine(const std::function<void(pc::Config&)>& adjust = {}, bool with_driver = true)
        : machine(adjust), pc(machine.pc.get())
    {
        put("K7SVCMSG.ENC", messages::build_message_file(messages::read_source(kStartMessages, "test")));
        if (with_driver) {
            driver = std::make_unique<pc::ResidentStub>(*pc, 32);
            driver->hook(0x14, driver->install(16, "K7S", [this](pc::Regs& r) { answer(r); }));
        }
        services = std::make_unique<installer::Program>(*pc);
        use = std::make_unique<installer::UseProgram>(*services);
    }

    void answer(pc::Regs& r)
    {
        calls.emplace_back(r.ax, r.dx);
        if (r.al() == 1)
            r.ax = kept[r.ah()];
        else
            kept[r.ah()] = r.dx;
    }

    void put(const std::string& name, const std::string& bytes) { machine.put(name, bytes); }
    bool has(const std::string& name) const { return machine.has(name); }
    installer::ScreenSettings& screen() { return services->screen(); }
    installer::CommonData& common() { return services->common(); }
};

} // namespace test_pc
