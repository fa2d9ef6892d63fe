// The host-side queue in front of the type-ahead buffer.
#include "pc/frontend/held_keys.h"

#include "pc/bios/keyboard.h"

namespace pc {

bool HeldKeys::hold(KeyPress key)
{
    if (keys_.size() >= kLimit)
        return false;
    keys_.push_back(key);
    return true;
}

void HeldKeys::release_into(Keyboard& keyboard)
{
    while (!keys_.empty() && keyboard.store(keys_.front().code, keys_.front().held))
        keys_.pop_front();
}

} // namespace pc
