// The character offset from a key, and the check of a tool's key argument.
#include "bag/codec/key.h"

#include <cstdint>

#include "bag/runtime/console.h"

namespace bag {

namespace {

// The codes of the key's characters added up without a bound. Plain char
// may be unsigned; the sum takes every code of 128 or more as its code
// minus 256.
long long code_sum(std::string_view key)
{
    long long sum = 0;
    for (char c : key)
        sum += static_cast<std::int8_t>(static_cast<unsigned char>(c));
    return sum;
}

} // namespace

int key_offset(std::string_view key)
{
    // The 16-bit sum is the unbounded one taken modulo 2^16.
    const auto sum = static_cast<std::int16_t>(static_cast<std::uint16_t>(code_sum(key) & 0xffff));
    // C++ division truncates, so the remainder keeps the sign of the sum.
    return kLowestUsableOffset + sum % 28;
}

std::optional<int> offset_from_arguments(const std::vector<std::string>& args, std::size_t key_at)
{
    if (args.size() <= key_at)
        return kDefaultOffset;
    const int offset = key_offset(args[key_at]);
    if (!offset_is_usable(offset)) {
        const bool wrapped = code_sum(args[key_at]) >= 0;
        say(wrapped ? kWrappedKeyMessage : kUnusableKeyMessage);
        explain("key", wrapped ? "its character codes add up past 32767, where the 16-bit sum wraps below zero"
                               : "its character codes add up below zero");
        return std::nullopt;
    }
    return offset;
}

} // namespace bag
