// The command interpreter of the virtual PC. It runs a DOS command line:
// the first word names a built-in command (copy, del, erase, ren, md, rd,
// cd, echo, type, rem, if, goto, shift, call, cls, dir, set, ver, pause,
// exit, or a drive change such as "C:") or a program. A program named without a drive or directory is
// looked for in the current directory, then in each directory of the DOS
// PATH, then on the host's PATH; see find_program. A .BAT file is run line
// by line by the interpreter itself (pc/shell/batch.h); any other program
// is a host program, started directly with its arguments, never through a
// host shell, so nothing in a command line can reach shell syntax: a ";" or
// "$(...)" stays a plain argument. The arguments that are DOS paths (a
// mapped drive letter with a colon, a backslash, or the name of an entry of
// the current directory) become host paths; ">file", ">>file", "<file",
// "2>file" and ">nul" redirect, and ">" takes the program's standard error
// as well unless "2>" names its own target. A host program may write only
// in the drives' folders, or only where the WriteScope of the command line
// lets it (pc/shell/confinement.h). A program's output goes
// to the screen through DOS, its exit code is kept (DOS function 4Dh reads
// it), and each command line goes into the transcript with its translation.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Pc;
struct BatchFrame;
struct ChildRules;

struct ParsedCommand {
    std::vector<std::string> words;       // the command and its arguments
    std::optional<std::string> output;    // > or >> target, a DOS path
    bool append = false;
    std::optional<std::string> errors;    // 2> or 2>> target; "&1" joins the output
    bool errors_append = false;
    std::optional<std::string> input;     // < source, a DOS path

    // Whether "2>" names a file of its own (not "2>&1").
    bool errors_to_file() const { return errors && *errors != "&1"; }
};

// Where the programs of one command line may write, as DOS paths. Every
// host program the line starts (also from a batch file it runs) is
// confined to exactly this, and to its temporary folder and /dev/null:
//
//  - `folders`: it may create, change, truncate, remove, rename and link
//    anything below each of these directories, the directory itself
//    included. One that does not exist yet is made first, with any missing
//    directory above it, as DOS's md would make them (upper-case names on
//    the host), so that the rule can name it: whoever records what the
//    command changes must take it as missing before the command.
//  - `files`: each of these files that exists may be rewritten in place
//    (written, truncated); creating, removing or renaming a name is a right
//    of the directory that holds it, so a file the command may make or
//    replace under its name needs that directory in `folders`.
//
// Nothing else on any drive may be written: a folder below a listed one
// is covered by it, any other is not, whether it sits on the same drive or
// not. Landlock grants rights on whole folders (pc/shell/confinement.h),
// so a folder listed here may change anywhere below it, whatever the
// command is meant to do there: a record that is to take back all the
// command may change must cover each folder whole (every entry below it,
// and the content of every file below it that it may replace), not only
// the names the command is expected to touch. A directory on a read-only
// drive, or on a diskette drive without a disk or with a write-protected
// one, gives no right. Reading is allowed on every mapped drive, and the
// redirections of the line are opened by the interpreter before any
// program starts, as without a scope. On a kernel without Landlock the
// scope is not enforced (the notice says so).
struct WriteScope {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

class CommandInterpreter {
public:
    explicit CommandInterpreter(Pc& pc) : pc_(pc) {}

    // Runs `line` and gives its exit code. Its programs may write in every
    // drive that can be written.
    int run(std::string_view line);
    // Runs `line` with its programs confined to `scope` (above).
    int run(std::string_view line, const WriteScope& scope);
    int last_exit_code() const;

    static ParsedCommand parse(std::string_view line);
    // The host form of one argument (unchanged when it is no DOS path).
    std::string translate_argument(const std::string& word);
    // The host path of a DOS path, also when its last directories do not
    // exist yet (they get upper-case names, as DOS would create them).
    std::optional<std::filesystem::path> host_path(const std::string& dos_path);
    // The host program or batch file a command word names, if any. In each
    // directory searched, a name without an extension is tried with .COM,
    // .EXE and .BAT in that order, then as it stands when the host file is
    // executable; a name with an extension is taken as it stands. The
    // directories: the one the word names, else the current directory and
    // the DOS PATH's; a word without a drive or directory is then looked
    // for on the host's PATH, as given and in lower case.
    std::optional<std::filesystem::path> find_program(const std::string& word);

    // For the built-in commands and batch files: `say` writes a line and
    // `emit` raw text where the running command's output goes.
    Pc& pc() { return pc_; }
    void say(const std::string& text);
    void emit(const std::string& text);
    bool echo_on() const { return echo_on_; }
    void set_echo(bool on) { echo_on_ = on; }
    // The batch file that runs now, if any.
    BatchFrame* batch() const { return batch_; }
    void set_batch(BatchFrame* frame) { batch_ = frame; }
    // Lines of batch files run in this interpreter since the outermost
    // batch file began; the batch runner bounds it.
    long& batch_steps() { return batch_steps_; }
    // Runs one line as a batch file or an "if" gives it (a leading "@" is
    // dropped) and gives the exit code of what it ran.
    int run_line(std::string_view line);
    // "exit" asks the command prompt to end (pc/shell/command_prompt.h);
    // the batch files that run stop at once.
    void ask_exit() { exit_asked_ = true; }
    bool exit_asked() const { return exit_asked_; }
    void clear_exit() { exit_asked_ = false; }

private:
    // Runs one command line; `program_ran` tells whether a program or
    // batch file ran (only those set the code DOS function 4Dh reads
    // inside a batch file; a built-in leaves it alone).
    int dispatch(std::string_view line, std::string& translated, bool& program_ran);
    int run_parsed(ParsedCommand cmd, std::string& translated, bool& program_ran);
    void record(std::string_view line, const std::string& translated, int code);
    int run_program(const std::filesystem::path& program, const ParsedCommand& cmd, std::string& shown);
    // The host folders and files the next started program may read and
    // write: from the scope of the running line, else every drive.
    ChildRules child_rules();
    std::optional<std::filesystem::path> scope_folder(const std::string& dos_path);
    int run_batch_file(const std::filesystem::path& file, const ParsedCommand& cmd, std::string& shown);
    // Writes `out` into the DOS file `target` as ">" (or with `append`
    // ">>") does; nothing for no target or NUL.
    void write_redirected(const std::optional<std::string>& target, bool append, const std::string& out);

    Pc& pc_;
    std::string* redirect_ = nullptr; // built-in output while redirected
    bool echo_on_ = true;
    BatchFrame* batch_ = nullptr;
    long batch_steps_ = 0;
    // Where commands without a ">" of their own send their output while a
    // redirected batch file runs (always appended to).
    std::optional<std::string> inherited_output_;
    // The scope of the line that runs now, if it has one.
    const WriteScope* scope_ = nullptr;
    // Whether the user has been told that programs run unconfined, or that
    // they may use the network.
    bool unconfined_noted_ = false;
    bool network_noted_ = false;
    // Whether exit was asked: it ends the prompt and the batch files that run.
    bool exit_asked_ = false;
};

} // namespace pc
