// The hot keys' hand-offs, empty until a caller fills them.
#include "installer/hotkeys/hot_key_hooks.h"

namespace installer {

HotKeyHooks& hot_key_hooks()
{
    static HotKeyHooks hooks;
    return hooks;
}

std::string& hot_key_file_name()
{
    static std::string name;
    return name;
}

} // namespace installer
