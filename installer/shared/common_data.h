// The common data block: the record of numbered text and number fields
// through which the installer's modules share their settings and small
// items of run-time state.
//
// The block is 2000 bytes, zero-filled when made. A text field has a fixed
// length and is stored left-aligned and blank-padded; a number field is one
// 16-bit signed integer, little-endian. Fields 200 to 202 are ordinary
// strings held beside the block. The field table in common_data.cpp is the
// contract between the modules: a field number it does not list is ignored.
// common_fields.h names the fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace installer {

class CommonData {
public:
    static constexpr std::size_t kBlockSize = 2000;

    CommonData() = default;

    // Put. A text field takes `text` cut or blank-padded to its length;
    // fields 200 to 202 take it as it is. False when `field` is not a text
    // field; nothing is stored then.
    bool put_text(int field, std::string_view text);
    // Put of a number field. False when `field` is not a number field.
    bool put_number(int field, std::int16_t number);

    // Get of a text field: trimmed of every leading and trailing character
    // of code 32 or less, except field 15 (as stored) and field 16 (up to its
    // first run of three blanks). A field that was never put (all its bytes
    // still zero) gives an empty text. Empty when `field` is not a text
    // field.
    std::optional<std::string> get_text(int field) const;
    // Get of a number field; a field never put gives 0.
    std::optional<std::int16_t> get_number(int field) const;

    // The same gets for callers that know the field's kind.
    std::string text(int field) const { return get_text(field).value_or(std::string {}); }
    std::int16_t number(int field) const { return get_number(field).value_or(0); }

    // The raw block, for callers that need the bytes as stored.
    const std::array<std::uint8_t, kBlockSize>& bytes() const { return block_; }

private:
    std::array<std::uint8_t, kBlockSize> block_ {};
    std::array<std::string, 3> strings_ {};   // fields 200, 201, 202
};

} // namespace installer
