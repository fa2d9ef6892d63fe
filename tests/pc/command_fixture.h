// Helpers for the command interpreter's tests: host programs written as
// /bin/sh scripts into the mapped folders, and a DOS environment block of
// the test's choosing.
#pragma once

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "test_support.h"

#include <initializer_list>
#include <string>
#include <sys/stat.h>

namespace pc_test {

// A host program at `path` that runs `body` under /bin/sh.
inline void put_program(const std::string& path, const std::string& body)
{
    testing_support::write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// Replaces the variables of the program's environment block.
inline void set_dos_environment(pc::Pc& pc, std::initializer_list<std::string> variables)
{
    std::string block;
    for (const auto& v : variables)
        block += v + '\0';
    block += '\0';
    pc.memory().write(pc::FarPtr{pc::Dos::kEnvironmentSegment, 0}, block);
}

} // namespace pc_test
