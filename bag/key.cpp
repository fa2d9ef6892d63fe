#include "key.h"

#include <cstdint>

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

} // namespace bag
