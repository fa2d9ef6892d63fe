// No process that a started program leaves behind outlives its command:
// neither one in the background of the program's own group, nor one that
// put itself into a session of its own, nor an orphan whose parent has
// gone; whether the program ends by itself or the command is cut short (an
// end signal, the run's time limit) while it still runs.
#include "command_fixture.h"
#include "pc_fixture.h"

#include "pc/machine/errors.h"
#include "pc/machine/frontend.h"
#include "pc/shell/command.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using testing_support::read_file;

namespace fs = std::filesystem;

namespace {

// Leaves three processes behind, each telling its number in a file of
// C:'s folder, then runs the rest of the program.
constexpr const char* kLeaver = R"sh(sleep 30 & echo $! > BG.PID
setsid sleep 30 & echo $! > OWN.PID
( sh -c 'echo $$ > ORPHAN.NEW; mv ORPHAN.NEW ORPHAN.PID; sleep 2; echo late >> LATE.TXT' & )
while [ ! -f ORPHAN.PID ]; do sleep 0.01; done
)sh";

// Whether process `pid` has ended (gone, or a zombie nobody reaped yet).
bool ended(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    std::string stat;
    try {
        stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
        return true;
    }
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

std::vector<pid_t> left_behind(const pc_test::Machine& m)
{
    std::vector<pid_t> pids;
    for (const char* name : {"BG.PID", "OWN.PID", "ORPHAN.PID"})
        pids.push_back(static_cast<pid_t>(std::stol(read_file(m.c() + "/" + name))));
    return pids;
}

// A front end that ends the run, as an end signal does, once the program
// has left its processes behind.
struct CutShort : pc::FrontEnd {
    std::string marker;
    void pump(pc::Pc&, pc::PollReason why) override
    {
        if (why == pc::PollReason::child_running && fs::exists(marker)) {
            pc::ProgramExit end;
            end.kind = pc::ProgramExit::Kind::interrupted;
            end.code = 128 + SIGTERM;
            throw end;
        }
    }
};

} // namespace

TEST(ProgramEnd, WhatAProgramLeavesBehindEndsWithIt)
{
    pc_test::Machine m;
    pc_test::put_program(m.c() + "/LEAVER.COM", kLeaver);
    EXPECT_EQ(m.pc->command().run("leaver"), 0);
    for (pid_t pid : left_behind(m))
        EXPECT_TRUE(ended(pid)) << pid;
}

TEST(ProgramEnd, ACommandCutShortEndsTheProgramAndWhatItLeftBehind)
{
    pc_test::Machine m;
    pc_test::put_program(m.c() + "/LEAVER.COM", std::string(kLeaver) + "echo $$ > PROGRAM.PID\nexec sleep 30\n");
    CutShort front_end;
    front_end.marker = m.c() + "/PROGRAM.PID";
    m.pc->set_front_end(&front_end);
    EXPECT_THROW(m.pc->command().run("leaver"), pc::ProgramExit);
    m.pc->set_front_end(nullptr);
    std::vector<pid_t> pids = left_behind(m);
    pids.push_back(static_cast<pid_t>(std::stol(read_file(front_end.marker))));
    for (pid_t pid : pids)
        EXPECT_TRUE(ended(pid)) << pid;
}
