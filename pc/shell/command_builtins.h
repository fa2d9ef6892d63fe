// The built-in commands of the command interpreter: a table from a
// command's name to the one function that runs it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

class CommandInterpreter;

struct BuiltinCall {
    CommandInterpreter& shell;
    std::string name;              // lower case, as found in the table
    std::vector<std::string> args; // switches ("/Y") left out, except for echo and set
    bool dot_form = false;         // written "echo." (a blank line)
    std::string_view rest;         // for whole-line commands: the text after the name
};

using BuiltinHandler = int (*)(BuiltinCall&);

struct Builtin {
    std::string_view name;
    BuiltinHandler run;
    // Takes the rest of the line as it stands, before redirection is
    // parsed (rem, if, call): the command it guards or starts keeps its
    // own ">" and "<".
    bool whole_line = false;
};

// The built-in command called `name` (lower case), or nullptr.
const Builtin* find_builtin(std::string_view name);

// The commands of batch files (pc/shell/batch.cpp).
int builtin_if(BuiltinCall& call);
int builtin_goto(BuiltinCall& call);
int builtin_shift(BuiltinCall& call);
int builtin_call(BuiltinCall& call);
int builtin_rem(BuiltinCall& call);

// The commands a person types at the command prompt
// (pc/shell/prompt_builtins.cpp, pc/shell/dir_builtin.cpp).
int builtin_cls(BuiltinCall& call);
int builtin_dir(BuiltinCall& call);
int builtin_exit(BuiltinCall& call);
int builtin_pause(BuiltinCall& call);
int builtin_set(BuiltinCall& call);
int builtin_ver(BuiltinCall& call);

} // namespace pc
