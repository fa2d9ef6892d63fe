// The character offset from a key, and the check of a tool's key argument.
#include "bag/codec/key.h"

#include <cstdint>

#include "bag/runtime/console.h"

namespace bag {

int key_offset(std::string_view key)
{
    std::int16_t sum = 0;
    for (char c : key) {
        // Plain char may be unsigned; the sum takes every code of 128 or
        // more as its code minus 256.
        auto code = static_cast<std::int8_t>(static_cast<unsigned char>(c));
        sum = static_cast<std::int16_t>(sum + code);
    }
    // C++ division truncates, so the remainder keeps the sign of the sum.
    return kLowestUsableOffset + sum % 28;
}

std::optional<int> offset_from_arguments(const std::vector<std::string>& args, std::size_t key_at)
{
    if (args.size() <= key_at)
        return kDefaultOffset;
    const int offset = key_offset(args[key_at]);
    if (!offset_is_usable(offset)) {
        say(kUnusableKeyMessage);
        return std::nullopt;
    }
    return offset;
}

} // namespace bag
