// The hot keys' hand-offs of the current program, empty until a caller
// fills them.
#include "installer/hot_keys/hot_key_hooks.h"

#include "installer/hot_keys/hot_key_state.h"

namespace installer {

HotKeyHooks& hot_key_hooks() { return hot_key_state(current_program()).hooks; }

std::string& hot_key_file_name() { return hot_key_state(current_program()).file_name; }

} // namespace installer
