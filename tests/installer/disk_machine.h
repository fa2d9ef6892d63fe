// A virtual PC for the file services: drive C: with a small message file
// (its case-pair table maps c-cedilla to its capital), diskette drive A:
// with one disk in it, diskette drive B: with none, and hard drive D:;
// the installer's services current.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "installer/program/program.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "pc/settings.h"
#include "virtual_pc.h"

namespace test_pc {

struct DiskMachine {
    testing_support::TempDir disk, d;
    VirtualPc machine;
    std::unique_ptr<installer::Program> services;
    std::unique_ptr<installer::UseProgram> use;

    // `read_only` lists the write-protected drives.
    explicit DiskMachine(std::set<char> read_only = {})
        : machine([&](pc::Config& config) {
              config.drives.push_back({'A', {disk.path()}});
              config.drives.push_back({'B', {}});
              config.drives.push_back({'D', {d.path()}});
              config.read_only = read_only;
          })
    {
        machine.put("K7SVCMSG.ENC",
                    messages::build_message_file(messages::read_source("module 1\n10 \"\\x87\\x80\"\n", "test")));
        services = std::make_unique<installer::Program>(*machine.pc);
        use = std::make_unique<installer::UseProgram>(*services);
    }

    pc::Dos& dos() { return machine.dos(); }

    // The host path of `name` (with "/" between folders) on drive A:, C: or D:.
    std::string host(char drive, const std::string& name) const
    {
        return drive == 'A' ? disk / name : drive == 'D' ? d / name : machine.c / name;
    }
    void put(char drive, const std::string& name, const std::string& bytes)
    {
        testing_support::write_file(host(drive, name), bytes);
    }
    bool has(char drive, const std::string& name) const { return testing_support::file_exists(host(drive, name)); }
    std::string read(char drive, const std::string& name) const { return testing_support::read_file(host(drive, name)); }
};

} // namespace test_pc
