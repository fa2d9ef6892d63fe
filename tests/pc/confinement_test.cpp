// A host program started by the command interpreter is confined: it
// writes in the folders of the drives that can be written, in its own
// temporary folder and to /dev/null, and nowhere else; it gets none of the
// installer's descriptors and cannot signal the installer. Skipped on a
// kernel without Landlock, where programs run as before.
#include "command_fixture.h"
#include "pc_fixture.h"

#include "pc/shell/command.h"
#include "pc/shell/confinement.h"

#include <gtest/gtest.h>

using testing_support::read_file;
using testing_support::write_file;

namespace fs = std::filesystem;

namespace {

// Each attempt of the probe program, as "what yes" or "what no".
constexpr const char* kProbe = R"sh(try() { what=$1; shift; if ( "$@" ) 2>/dev/null; then echo "$what yes"; else echo "$what no"; fi; }
try c sh -c 'echo x > IN.TXT'
try d sh -c 'echo x > "$0/IN.TXT"' "$1"
try read-only-drive sh -c 'echo x > "$0/IN.TXT"' "$2"
try outside sh -c 'echo x > "$0/EVIL.TXT"' "$3"
try outside-remove rm "$3/KEEP.TXT"
try tmpdir sh -c 'echo x > "$TMPDIR/T" && test -d "$TMPDIR"'
try null sh -c 'echo x > /dev/null'
try signal kill -0 "$PPID"
echo "descriptors $(ls /proc/self/fd | tr '\n' ' ')"
printf %s "$TMPDIR" > TMPDIR.TXT
)sh";

} // namespace

TEST(Confinement, AProgramWritesOnlyOnTheDrivesThatCanBeWritten)
{
    if (pc::landlock_abi() < 2)
        GTEST_SKIP() << "this kernel has no Landlock that can confine a program";
    testing_support::TempDir outside;
    write_file(outside / "KEEP.TXT", "decoy");
    testing_support::TempDir log;
    pc::Config config;
    config.transcript = log / "transcript.txt";
    config.read_only = {'A'};
    pc_test::Machine m(std::move(config));
    pc_test::put_program(m.c() + "/PROBE.COM", kProbe);

    EXPECT_EQ(m.pc->command().run("probe D:\\ A:\\ " + outside.str() + " >C:\\RESULT.TXT"), 0);
    EXPECT_EQ(read_file(m.c() + "/RESULT.TXT"), "c yes\n"
                                                 "d yes\n"
                                                 "read-only-drive no\n"
                                                 "outside no\n"
                                                 "outside-remove no\n"
                                                 "tmpdir yes\n"
                                                 "null yes\n" +
                                                     std::string(pc::landlock_abi() >= 6 ? "signal no\n" : "signal yes\n") +
                                                     "descriptors 0 1 2 3 \n");
    ASSERT_TRUE(testing_support::file_exists(outside / "KEEP.TXT"));
    EXPECT_EQ(read_file(outside / "KEEP.TXT"), "decoy");
    EXPECT_FALSE(fs::exists(outside / "EVIL.TXT"));
    EXPECT_FALSE(fs::exists(m.disk(1) + "/IN.TXT"));
    // The temporary folder goes with the program.
    std::string temp = read_file(m.c() + "/TMPDIR.TXT");
    EXPECT_FALSE(temp.empty());
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(m.pc->notices().empty());
}
