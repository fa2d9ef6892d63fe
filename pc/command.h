// The command interpreter of the virtual PC. It runs a DOS command line:
// the first word names a built-in command (copy, del, erase, ren, md, rd,
// cd, echo, type, or a drive change such as "C:") or a program, found on
// the mapped drives (as given, or with .COM, .EXE or .BAT added) or else
// on the host's PATH; the arguments that are DOS paths (a mapped drive
// letter with a colon, a backslash, or the name of an entry of the current
// directory) become host paths; ">file", ">>file", "<file" and ">nul"
// redirect. The program is started directly with its arguments, never
// through a host shell, so nothing in a command line can reach shell
// syntax: a ";" or "$(...)" stays a plain argument. Its output goes to the
// screen through DOS, its exit code is kept (DOS function 4Dh reads it),
// and each command line goes into the transcript with its translation.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Pc;

struct ParsedCommand {
    std::vector<std::string> words;       // the command and its arguments
    std::optional<std::string> output;    // > or >> target, a DOS path
    bool append = false;
    std::optional<std::string> input;     // < source, a DOS path
};

class CommandInterpreter {
public:
    explicit CommandInterpreter(Pc& pc) : pc_(pc) {}

    // Runs `line` and gives its exit code.
    int run(std::string_view line);
    int last_exit_code() const;

    static ParsedCommand parse(std::string_view line);
    // The host form of one argument (unchanged when it is no DOS path).
    std::string translate_argument(const std::string& word);
    // The host path of a DOS path, also when its last directories do not
    // exist yet (they get upper-case names, as DOS would create them).
    std::optional<std::filesystem::path> host_path(const std::string& dos_path);
    // The host program a command word names, if any.
    std::optional<std::filesystem::path> find_program(const std::string& word);

private:
    int run_builtin(const ParsedCommand& cmd, bool& handled);
    int run_program(const std::filesystem::path& program, const ParsedCommand& cmd, std::string& shown);
    void say(const std::string& text);

    Pc& pc_;
    std::string* redirect_ = nullptr; // built-in output while redirected
};

} // namespace pc
