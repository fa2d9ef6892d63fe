// A host program started by the command interpreter is confined: it
// writes in the folders of the drives that can be written (or only where
// the scope of its command line lets it), in its own temporary folder and
// to /dev/null, and nowhere else; it reads only the drives, its temporary
// folder and the system's folders; it gets none of the installer's
// descriptors, cannot signal the installer and opens no TCP connection.
// Skipped on a kernel without Landlock, where programs run as before.
#include "command_fixture.h"
#include "pc_fixture.h"

#include "loopback_listener.h"
#include "pc/shell/command.h"
#include "pc/shell/confinement.h"
#include "support/unique_fd.h"

#include <gtest/gtest.h>

using testing_support::read_file;
using testing_support::write_file;

namespace fs = std::filesystem;

namespace {

// Each attempt of the probe program, as "what yes" or "what no".
constexpr const char* kProbe = R"sh(try() { what=$1; shift; if ( "$@" ) >/dev/null 2>&1; then echo "$what yes"; else echo "$what no"; fi; }
try c sh -c 'echo x > IN.TXT'
try d sh -c 'echo x > "$0/IN.TXT"' "$1"
try read-only-drive sh -c 'echo x > "$0/IN.TXT"' "$2"
try outside sh -c 'echo x > "$0/EVIL.TXT"' "$3"
try outside-remove rm "$3/KEEP.TXT"
try tmpdir sh -c 'echo x > "$TMPDIR/T" && test -d "$TMPDIR"'
try null sh -c 'echo x > /dev/null'
try signal kill -0 "$PPID"
try read-a ls "$2"
try read-system cat /etc/passwd
try read-outside cat "$3/KEEP.TXT"
try read-terminals ls /dev/pts
try tcp bash -c 'echo x > "/dev/tcp/127.0.0.1/$0"' "$4"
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
    std::uint16_t port = 0;
    support::UniqueFd listener(testing_support::loopback_listener(port));
    ASSERT_NE(port, 0);

    EXPECT_EQ(m.pc->command().run("probe D:\\ A:\\ " + outside.str() + " " + std::to_string(port) + " >C:\\RESULT.TXT"),
              0);
    EXPECT_EQ(read_file(m.c() + "/RESULT.TXT"), "c yes\n"
                                                 "d yes\n"
                                                 "read-only-drive no\n"
                                                 "outside no\n"
                                                 "outside-remove no\n"
                                                 "tmpdir yes\n"
                                                 "null yes\n" +
                                                     std::string(pc::landlock_abi() >= 6 ? "signal no\n" : "signal yes\n") +
                                                     "read-a yes\n"
                                                     "read-system yes\n"
                                                     "read-outside no\n"
                                                     "read-terminals no\n" +
                                                     std::string(pc::landlock_abi() >= 4 ? "tcp no\n" : "tcp yes\n") +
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

// A command line with a scope: its program writes below the folders the
// scope names (one that is missing is made first) and into its files in
// place, and nowhere else on the drives, not even beside them.
TEST(Confinement, AScopeLetsAProgramWriteOnlyItsFoldersAndFiles)
{
    if (pc::landlock_abi() < 2)
        GTEST_SKIP() << "this kernel has no Landlock that can confine a program";
    pc_test::Machine m;
    fs::create_directories(m.c() + "/KEEP");
    write_file(m.c() + "/FILE.TXT", "old\n");
    write_file(m.c() + "/KEEP/OLD.TXT", "kept\n");
    write_file(m.d() + "/OTHER.TXT", "other\n");
    pc_test::put_program(m.c() + "/PROBE.COM", R"sh(try() { what=$1; shift; if ( "$@" ) 2>/dev/null; then echo "$what yes"; else echo "$what no"; fi; }
try new-folder sh -c 'echo x > NEW/SUB/IN.TXT'
try file-in-place sh -c 'echo new > FILE.TXT'
try file-removed rm FILE.TXT
try beside sh -c 'echo x > BESIDE.TXT'
try other-folder sh -c 'echo x > KEEP/OLD.TXT'
try other-drive sh -c 'echo x > "$0/OTHER.TXT"' "$1"
)sh");
    const pc::WriteScope scope{{"C:\\FILE.TXT"}, {"C:\\NEW\\SUB"}};
    EXPECT_EQ(m.pc->command().run("probe D:\\ >C:\\RESULT.TXT", scope), 0);
    EXPECT_EQ(read_file(m.c() + "/RESULT.TXT"), "new-folder yes\n"
                                                 "file-in-place yes\n"
                                                 "file-removed no\n"
                                                 "beside no\n"
                                                 "other-folder no\n"
                                                 "other-drive no\n");
    EXPECT_EQ(read_file(m.c() + "/NEW/SUB/IN.TXT"), "x\n");
    EXPECT_EQ(read_file(m.c() + "/FILE.TXT"), "new\n");
    EXPECT_EQ(read_file(m.c() + "/KEEP/OLD.TXT"), "kept\n");
    EXPECT_EQ(read_file(m.d() + "/OTHER.TXT"), "other\n");
    EXPECT_FALSE(fs::exists(m.c() + "/BESIDE.TXT"));
    // Without a scope the same program writes on every drive again.
    EXPECT_EQ(m.pc->command().run("probe D:\\ >C:\\RESULT.TXT"), 0);
    EXPECT_TRUE(fs::exists(m.c() + "/BESIDE.TXT"));
}
