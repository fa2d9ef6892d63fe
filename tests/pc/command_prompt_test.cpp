// The command prompt: the line editor's keys, the forms of the prompt, a
// session that changes the drive, runs a batch file and ends at exit (also
// from inside a batch file), the commands added for it (set, dir, ver,
// cls, pause), the built-ins reaching nothing outside the drives, and the
// runner handing the keys a program leaves to it only while a script goes
// on.
#include "command_fixture.h"
#include "pc_fixture.h"

#include "pc/bios/keyboard.h"
#include "pc/bios/video.h"
#include "pc/frontend/keys.h"
#include "pc/frontend/screen_text.h"
#include "pc/runner.h"
#include "pc/shell/command.h"
#include "pc/shell/command_env.h"
#include "pc/shell/command_prompt.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using testing_support::read_file;
using testing_support::write_file;

namespace {

// BIOS key codes: the scan code is in the high byte and the character in the low byte, so Enter is
// scan code 1Ch with 0Dh. Keys that type no character, such as F1 and Left, have a low byte of
// zero.
constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08, kCtrlC = 0x2E03;
constexpr std::uint16_t kF1 = 0x3B00, kF3 = 0x3D00, kLeft = 0x4B00;

using Keys = std::vector<std::uint16_t>;

// The cast to an unsigned byte comes first because char may be signed, and a character above 127
// would otherwise reach key_of_char as a negative value widened.
Keys text(const std::string& typed)
{
    Keys keys;
    for (char c : typed)
        keys.push_back(pc::key_of_char(static_cast<std::uint8_t>(c)).code);
    return keys;
}

// Lets a test write typed text and special keys as one sum. The left side is taken by value, so it
// can be extended and returned without changing the caller's keys.
Keys operator+(Keys a, const Keys& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keys typed ahead, more than the BIOS buffer holds waiting behind it.
void type(pc::Pc& pc, const Keys& keys)
{
    for (std::uint16_t k : keys)
        pc.keyboard().hold(k);
}

// Looks only at what is on the screen now: text that has scrolled off or been cleared is not
// found.
bool shows(pc::Pc& pc, const std::string& part) { return pc::screen_text(pc).find(part) != std::string::npos; }

// Counts only the transcript lines that are exactly "beep"; a tone recorded with its frequency is
// a different line and does not count.
int beeps(pc::Pc& pc)
{
    const auto& lines = pc.transcript().lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), "beep"));
}

} // namespace

// Each case gives the keys, the line entered before (last) and the line the editor must return. F1
// and F3 copy from last at the position already reached: after "dir" three characters of "cd
// \MAIL" are passed over, so F3 adds "\MAIL" and the result is "dir\MAIL". Left deletes just as
// Backspace does, and Ctrl+C returns an empty line without waiting for Enter.
TEST(CommandPrompt, TheLineEditorsKeys)
{
    struct Case {
        const char* name;
        Keys keys;
        std::string last, line;
    } const cases[] = {
        {"typed and Enter", text("dir") + Keys{kEnter}, "", "dir"},
        {"Backspace and Left take the last character back", text("dix") + Keys{kBackspace} + text("rx") + Keys{kLeft, kEnter}, "", "dir"},
        {"Esc drops what was typed", text("del *.*") + Keys{kEsc} + text("dir") + Keys{kEnter}, "", "dir"},
        {"F3 repeats the line before", Keys{kF3, kEnter}, "type K7READ.TXT", "type K7READ.TXT"},
        {"F3 gives the rest of it", text("dir") + Keys{kF3, kEnter}, "cd \\MAIL", "dir\\MAIL"},
        {"F1 copies one character of it", Keys{kF1, kF1} + text("x") + Keys{kEnter}, "cd \\MAIL", "cdx"},
        {"Ctrl+C drops the line", text("del *.*") + Keys{kCtrlC}, "", ""},
        {"at most 127 characters", text(std::string(130, 'a')) + Keys{kEnter}, "", std::string(127, 'a')},
    };
    for (const Case& c : cases) {
        // A new machine for each case, so that keys a failing case leaves unread cannot spill into
        // the next one.
        pc_test::Machine m;
        type(*m.pc, c.keys);
        EXPECT_EQ(pc::read_command_line(*m.pc, c.last), c.line) << c.name;
        // The editor has to take every key, also those it refuses, or they would turn up in the
        // next line read.
        EXPECT_TRUE(m.pc->keyboard().empty()) << c.name;
    }
    pc_test::Machine m;
    type(*m.pc, text(std::string(130, 'a')) + Keys{kEnter});
    pc::read_command_line(*m.pc, "");
    // One beep for each character refused: 130 typed against a limit of 127 leaves 3. Enter is
    // still accepted when the line is full.
    EXPECT_EQ(beeps(*m.pc), 3);
}

TEST(CommandPrompt, TheFormsOfThePrompt)
{
    pc_test::Machine m;
    m.dos().make_dir("C:\\MAIL");
    m.dos().change_dir("C:\\MAIL");
    // The environment has no PROMPT variable yet, so this is the default form: the current path
    // and a greater-than sign.
    EXPECT_EQ(pc::prompt_text(*m.pc), "C:\\MAIL>");
    // Traced through: $n gives C, $g gives >, then a blank, $l$b$q$$ give <|=$, another blank, the
    // unknown $x gives nothing, $_ starts a new line and $p gives the path inside the brackets.
    pc_test::set_dos_environment(*m.pc, {"PATH=C:\\", "PROMPT=$n$g $l$b$q$$ $x$_[$p]"});
    EXPECT_EQ(pc::prompt_text(*m.pc), "C> <|=$ \r\n[C:\\MAIL]");
}

// From A:, "C:" changes the drive, a batch file runs with its argument,
// and "exit" ends the session; each line is in the transcript.
TEST(CommandPrompt, RunsWhatIsTypedUntilExit)
{
    pc_test::Machine m;
    write_file(m.c() + "/RUN.BAT", "@echo off\r\necho ran %1\r\n");
    m.pc->drives().select('A');
    // All the lines are typed ahead, since the prompt runs in this thread and returns only when
    // the session is over. \RUN is found only because C: was carried out first; the batch file is
    // not on A:.
    type(*m.pc, text("C:") + Keys{kEnter} + text("\\RUN me") + Keys{kEnter} + text("nothing") + Keys{kEnter} +
                    text("exit") + Keys{kEnter});
    pc::run_command_prompt(*m.pc);
    const std::string screen = pc::screen_text(*m.pc);
    // The cut is 5 past the start of "exit", which takes in its four letters and the line break,
    // and leaves out the empty rows below. Each command but exit is followed by an empty line
    // before the next prompt.
    EXPECT_EQ(screen.substr(0, screen.find("exit") + 5), "A:\\>C:\n"
                                                         "\n"
                                                         "C:\\>\\RUN me\n"
                                                         "ran me\n"
                                                         "\n"
                                                         "C:\\>nothing\n"
                                                         "Bad command or file name\n"
                                                         "\n"
                                                         "C:\\>exit\n");
    EXPECT_EQ(m.pc->drives().current(), 'C');
    EXPECT_TRUE(m.pc->keyboard().empty());
    const auto& t = m.pc->transcript().lines();
    EXPECT_NE(std::find(t.begin(), t.end(), "run exit => built-in exit => exit 0"), t.end());
}

TEST(CommandPrompt, ExitInABatchFileEndsTheSession)
{
    pc_test::Machine m;
    write_file(m.c() + "/LEAVE.BAT", "@echo off\r\necho one\r\nexit\r\necho two\r\n");
    // The second line is there to prove that the session ends: if exit only left the batch file,
    // the prompt would go on and read it.
    type(*m.pc, text("leave") + Keys{kEnter} + text("echo never") + Keys{kEnter});
    pc::run_command_prompt(*m.pc);
    EXPECT_TRUE(shows(*m.pc, "one"));
    EXPECT_FALSE(shows(*m.pc, "two"));
    EXPECT_FALSE(m.pc->keyboard().empty()); // "echo never" was not read
    // The request to exit must be cleared once it has ended the session, or it would still be
    // standing for whatever uses the interpreter next.
    EXPECT_FALSE(m.pc->command().exit_asked());
}

// set lists, sets and removes variables of the environment block that a
// started program is given, and refuses what the block cannot hold.
TEST(CommandPrompt, SetChangesTheEnvironmentProgramsGet)
{
    pc_test::Machine m;
    pc::CommandInterpreter& shell = m.pc->command();
    // A script that writes the variable as it sees it into the file named by its argument. printf
    // without a line break lets the test compare the exact value, and the DOS path must reach the
    // script as a host path for SEEN.TXT to land in the mapped folder.
    pc_test::put_program(m.c() + "/SHOW.COM", "printf '%s' \"$MAILBOX\" > \"$1\"\n");
    EXPECT_EQ(shell.run("set mailbox=C:\\MAIL\\IN BOX"), 0);
    // The name was typed in lower case and is stored in upper case; the value keeps its blank.
    EXPECT_EQ(pc::dos_variable(pc::dos_environment(*m.pc), "MAILBOX"), "C:\\MAIL\\IN BOX");
    EXPECT_EQ(shell.run("show C:\\SEEN.TXT"), 0);
    EXPECT_EQ(read_file(m.c() + "/SEEN.TXT"), "C:\\MAIL\\IN BOX");

    EXPECT_EQ(shell.run("set >C:\\SET.TXT"), 0);
    EXPECT_EQ(read_file(m.c() + "/SET.TXT"), "COMSPEC=C:\\COMMAND.COM\r\nPATH=C:\\\r\nMAILBOX=C:\\MAIL\\IN BOX\r\n");

    EXPECT_EQ(shell.run("set MAILBOX="), 0);
    EXPECT_FALSE(pc::dos_variable(pc::dos_environment(*m.pc), "MAILBOX"));
    // Without an equals sign there is nothing to set, which is an error and not a request to show
    // the variable. The message goes to standard output, so the redirection catches it.
    EXPECT_EQ(shell.run("set MAILBOX >C:\\ERR.TXT"), 1);
    EXPECT_EQ(read_file(m.c() + "/ERR.TXT"), "Syntax error\r\n");
    EXPECT_EQ(shell.run("set BIG=" + std::string(1100, 'x') + " >C:\\ERR.TXT"), 1);
    EXPECT_EQ(read_file(m.c() + "/ERR.TXT"), "Out of environment space\r\n");
    // MAILBOX was removed and BIG was refused as a whole, which leaves COMSPEC and PATH.
    EXPECT_EQ(pc::dos_environment(*m.pc).size(), 2u);
    // The program's own path after the variables is kept.
    const std::string block = m.pc->memory().read_string(pc::FarPtr{pc::Dos::kEnvironmentSegment, 0}, 64);
    // The length 27 is given because the text holds zero bytes, at which a plain literal would
    // end. The first zero ends PATH, the second ends the list, then comes the word 1, the count of
    // strings that follow, and the program's path.
    EXPECT_NE(block.find(std::string("PATH=C:\\\0\0\1\0C:\\PROGRAM.EXE\0", 27)), std::string::npos);
}

TEST(CommandPrompt, DirListsEntriesCountsThemAndGivesTheFreeSpace)
{
    pc_test::Machine m;
    write_file(m.c() + "/README.TXT", "hello");
    write_file(m.c() + "/K7MAIL.BAT", std::string(1234, 'x'));
    m.dos().make_dir("C:\\MAIL");
    pc::CommandInterpreter& shell = m.pc->command();
    // The listing goes into MAIL, so its own file does not appear in the root. That leaves three
    // entries, the directory counting as a file, and 5 + 1234 = 1239 bytes.
    ASSERT_EQ(shell.run("dir >C:\\MAIL\\DIR.TXT"), 0);
    const std::string listing = read_file(m.c() + "/MAIL/DIR.TXT");
    for (const char* line : {"\r\n Volume in drive C has no label\r\n Directory of C:\\\r\n\r\n",
                             "\r\nK7MAIL   BAT      1234 ", "\r\nMAIL         <DIR>     ",
                             "\r\nREADME   TXT         5 ", "        3 file(s)           1239 bytes\r\n",
                             " bytes free\r\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << " in\n" << listing;

    // A directory's name lists what is in it. It holds DIR.TXT, which the redirection of the first
    // listing put there.
    ASSERT_EQ(shell.run("dir MAIL >C:\\DIR.TXT"), 0);
    const std::string inside = read_file(m.c() + "/DIR.TXT");
    EXPECT_NE(inside.find(" Directory of C:\\MAIL\r\n"), std::string::npos) << inside;
    EXPECT_NE(inside.find("DIR      TXT "), std::string::npos) << inside;
    ASSERT_EQ(shell.run("dir *.TXT >C:\\DIR.TXT"), 0);
    EXPECT_NE(read_file(m.c() + "/DIR.TXT").find("2 file(s)"), std::string::npos); // DIR.TXT and README.TXT

    struct Case {
        const char* line;
        const char* says;
    } const refused[] = {
        {"dir *.XYZ", "File not found"},
        {"dir C:\\NONE\\*.*", "Invalid directory"},
        {"dir B:", "Invalid drive specification"},
    };
    for (const Case& c : refused) {
        // Errors are written to standard output too, so each message is looked for in the
        // redirected file.
        EXPECT_EQ(shell.run(std::string(c.line) + " >C:\\DIR.TXT"), 1) << c.line;
        EXPECT_NE(read_file(m.c() + "/DIR.TXT").find(c.says), std::string::npos) << c.line << ": " << read_file(m.c() + "/DIR.TXT");
    }
    // From here A: is still a drive but has no disk to read, which must be reported differently
    // from B:, which is no drive at all.
    m.pc->insert_disk('A', 0);
    EXPECT_EQ(shell.run("dir A: >C:\\DIR.TXT"), 1);
    EXPECT_NE(read_file(m.c() + "/DIR.TXT").find("Not ready reading drive A"), std::string::npos)
        << read_file(m.c() + "/DIR.TXT");
}

TEST(CommandPrompt, VerClsAndPause)
{
    pc_test::Machine m;
    pc::CommandInterpreter& shell = m.pc->command();
    shell.run("ver");
    EXPECT_TRUE(shows(*m.pc, "DOS version 5.00"));
    shell.run("cls");
    // Rows lose their trailing blanks in the screen text, so a cleared screen is 25 line breaks
    // and nothing else.
    EXPECT_EQ(pc::screen_text(*m.pc), std::string(25, '\n'));
    EXPECT_EQ(m.pc->video().cursor_row(), 0);
    EXPECT_EQ(m.pc->video().cursor_column(), 0);
    // The key must be waiting before pause runs, because nothing else can press one meanwhile. The
    // empty buffer afterwards shows that pause took it.
    type(*m.pc, text("x"));
    shell.run("pause");
    EXPECT_TRUE(shows(*m.pc, "Press any key to continue . . ."));
    EXPECT_TRUE(m.pc->keyboard().empty());
}

// What a person types acts on the drives only: a link on a drive that
// leads out of it shows, copies, lists and changes nothing out there.
TEST(CommandPrompt, TheBuiltInsReachNothingOutsideTheDrives)
{
    pc_test::Machine m;
    const std::string outside = m.tmp / "outside";
    std::filesystem::create_directories(outside);
    write_file(outside + "/SECRET.TXT", "the secret\r\n");
    // One link leads to a file and one to a directory, so both the reading of a linked file and
    // paths that pass through a link are tried.
    std::filesystem::create_symlink(outside + "/SECRET.TXT", m.c() + "/LINK.TXT");
    std::filesystem::create_symlink(outside, m.c() + "/OUT");
    write_file(m.c() + "/MINE.TXT", "mine\r\n");
    pc::CommandInterpreter& shell = m.pc->command();
    // Reading, copying out and in, listing, changing to, creating and deleting are each tried
    // through a link; the last line climbs out with .. instead. Every one must fail with exit code
    // 1.
    for (const char* line : {"type LINK.TXT", "copy LINK.TXT COPY.TXT", "type OUT\\SECRET.TXT", "dir OUT", "cd OUT",
                             "md OUT\\NEW", "del OUT\\SECRET.TXT", "copy MINE.TXT OUT", "rd OUT",
                             "type ..\\..\\outside\\SECRET.TXT"})
        EXPECT_EQ(shell.run(line), 1) << line;
    EXPECT_FALSE(shows(*m.pc, "the secret"));
    EXPECT_FALSE(std::filesystem::exists(m.c() + "/COPY.TXT"));
    EXPECT_EQ(m.pc->dos().current_path(), "C:\\");
    std::vector<std::string> left;
    // The walk covers everything below the folder, so a NEW directory or a copied MINE.TXT would
    // show up as an extra name.
    for (const auto& e : std::filesystem::recursive_directory_iterator(outside))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"SECRET.TXT"});
    EXPECT_EQ(read_file(outside + "/SECRET.TXT"), "the secret\r\n");
}

namespace {

// The runner in this process with a script, and a program that leaves
// "C:" Enter "\RUN" Enter in the buffer as the installer does.
struct PromptRun {
    // Serves only for its temporary folders and disk paths; the runner sets up its own simulated
    // machine from the settings.
    pc_test::Machine paths;
    std::map<std::string, std::string> settings;
    int status = -1;

    std::string transcript() const { return read_file(paths.tmp / "transcript.txt"); }
    int run(const std::string& script)
    {
        write_file(paths.tmp / "script.txt", script);
        write_file(paths.c() + "/RUN.BAT", "@echo off\r\necho ran\r\n");
        settings = {{"INSTALLER_DRIVES", "A=" + paths.disk(1) + ";C=" + paths.c()},
                    {"INSTALLER_START", "A:\\SETUP.EXE"},
                    {"INSTALLER_SCRIPT", paths.tmp / "script.txt"},
                    {"INSTALLER_TRANSCRIPT", paths.tmp / "transcript.txt"},
                    {"INSTALLER_TIME_LIMIT", "20"}};
        pc::RunOptions options;
        // Stands in for the host's environment: an unset name gives null, as getenv does. The
        // pointers returned lead into the strings of settings, so the map must stay unchanged
        // until run_program returns.
        options.getenv = [this](const char* name) {
            const auto it = settings.find(name);
            return it == settings.end() ? nullptr : it->second.c_str();
        };
        options.command_prompt = true;
        // The program only stores eight keys and returns, well inside the fifteen the BIOS buffer
        // holds. The runner starts on A:, so C: has to be carried out before \RUN can find the
        // batch file.
        return status = pc::run_program("setup", [](pc::Pc& pc) {
            for (std::uint16_t k : text("C:") + Keys{kEnter} + text("\\RUN") + Keys{kEnter})
                pc.keyboard().store(k);
        }, options);
    }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(CommandPrompt, TheRunnerHandsTheKeysOverWhileTheScriptGoesOn)
{
    {
        SCOPED_TRACE("a script with nothing but a wait left ends where the program ends");
        PromptRun r;
        // A wait needs no prompt to act on, so the program's end is the end of the run. The keys
        // it left are only noted in the transcript, in a "keys" line.
        EXPECT_EQ(r.run("wait 2\n"), 0);
        EXPECT_TRUE(has(r.transcript(), "keys C:<Enter>\\RUN<Enter>\n")) << r.transcript();
        EXPECT_FALSE(has(r.transcript(), "prompt\n")) << r.transcript();
    }
    {
        SCOPED_TRACE("a script that goes on reaches the prompt and ends it");
        PromptRun r;
        // The prompt reads the stored keys first, which makes "ran" appear; only then does the
        // script type exit. The transcript must show them as commands carried out and not also as
        // keys left over.
        EXPECT_EQ(r.run("wait 2\nexpect ran\ntype exit\nkey Enter\n"), 0);
        const std::string t = r.transcript();
        EXPECT_TRUE(has(t, "prompt\nrun C: => built-in drive change => exit 0\n")) << t;
        EXPECT_TRUE(has(t, "run \\RUN => batch ")) << t;
        EXPECT_TRUE(has(t, "run exit => built-in exit => exit 0\nexit 0\n")) << t;
        EXPECT_FALSE(has(t, "keys ")) << t;
    }
    {
        SCOPED_TRACE("a script used up at the prompt ends it as exit would");
        PromptRun r;
        // The expect is met by the prompt itself and nothing follows it, so no further keys can
        // come. The session must then end with code 0 instead of waiting.
        EXPECT_EQ(r.run("expect C:\\>\n"), 0);
        EXPECT_TRUE(has(r.transcript(), "prompt\n")) << r.transcript();
        EXPECT_TRUE(has(r.transcript(), "exit 0\n")) << r.transcript();
    }
    {
        SCOPED_TRACE("an expect that fails at the prompt fails the run");
        PromptRun r;
        // A failed expect gives the run its own exit code, 3, and the transcript names the text
        // that was missing.
        EXPECT_EQ(r.run("expect not there\n"), 3);
        EXPECT_TRUE(has(r.transcript(), "\"not there\" did not appear")) << r.transcript();
    }
}
