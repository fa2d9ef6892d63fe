// The console as a program's run time drives it: clear the screen, place
// the cursor, print text in the current colours, set the colours and the
// border, show, hide and shape the cursor, and read back what a screen
// cell holds. It writes through the video BIOS state (video.h), so the
// cursor and colours it leaves are those the BIOS reports. Rows and columns
// are counted from 1 here, as the installer's modules count them.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

class Video;

class Console {
public:
    explicit Console(Video& video) : video_(video) {}

    // Foreground 0 to 31 (16 and up blinking), background 0 to 15, border.
    void color(int fore, int back);
    void color(int fore, int back, int border);
    std::uint8_t attribute() const { return attribute_; }
    void set_attribute(std::uint8_t a) { attribute_ = a; }

    void cls();                  // blanks in the current colours, cursor home
    void locate(int row, int column);
    int row() const;
    int column() const;
    // Writes the characters at the cursor in the current colours and moves
    // the cursor on; CR goes to the start of the line, LF to the next line,
    // and the screen scrolls up when text runs past row 25.
    void print(std::string_view text);
    void show_cursor(bool visible);
    void cursor_shape(int start, int end);

    std::uint8_t char_at(int row, int column) const;
    std::uint8_t attribute_at(int row, int column) const;

private:
    Video& video_;
    std::uint8_t attribute_ = 0x07;
};

} // namespace pc
