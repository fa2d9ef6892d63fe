// The monitor's display line: the last 70 characters shown, the escape
// state that hides terminal control sequences, the translation table every
// shown character passes through, and the test for the watch text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace installer {

inline constexpr std::size_t kDisplayWidth = 70;

// What became of one received character.
enum class Received {
    hidden,  // part of an escape sequence, or a control character passed over
    shown,   // entered the display line at its right end
    beep,    // BEL: the speaker sounds once
};

class LineDisplay {
public:
    // The 256 characters that received codes are shown as; a code beyond a
    // shorter table is shown as itself.
    void set_table(std::string_view table) { table_ = std::string(table.substr(0, 256)); }
    // The characters that keep an escape sequence going (besides the
    // double quote and ESC itself).
    void set_sequence_chars(std::string_view chars) { sequence_ = std::string(chars); }

    // Back to 70 blanks with no escape sequence in progress.
    void reset();
    // Empty: the monitor is off.
    void clear();
    void end_escape() { escape_ = false; }

    Received receive(std::uint8_t c);

    const std::string& text() const { return line_; }
    bool in_escape() const { return escape_; }
    // Whether the display line ends with `watch` (never for an empty one).
    bool ends_with(std::string_view watch) const;

private:
    std::string line_;
    std::string table_;
    std::string sequence_;
    bool escape_ = false;
};

} // namespace installer
