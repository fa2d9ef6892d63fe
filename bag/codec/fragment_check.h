// Telling a well-formed fragment from any other file, line by line.
//
// A fragment is copied into a bag as it stands, so only a file that is
// exactly one file section may pass: its header line "<FILE/...>", its
// record line "<RECORD=...>", then data lines of 64 characters made of
// whole groups, and last a line of whole groups followed by a tail
// character, after which nothing but that line's end may follow. Anything
// else (a marker line, an envelope line, a second section, a control
// character among the data) would reach the reader of the bag as its own
// line, and a header that names no file opensack may write (a temporary
// file's name, a NUL) would be lost there, so such a file is encoded like
// every other file. Header and record lines may hold any other character
// and be as long as opensack reads a line whole, so that every fragment
// opensack writes passes.
#pragma once

#include <cstddef>
#include <string_view>

namespace bag {

class FragmentCheck {
public:
    // Takes the next line of the file as read in text mode with the limit
    // kFragmentLineLimit (its line end a single LF, none on a last line
    // without one). Gives false once the file can no longer be a fragment.
    bool take(std::string_view line);

    // True when the lines taken so far make a whole fragment.
    bool complete() const { return state_ == State::done; }

private:
    enum class State { header, record, data, done, refused };

    State state_ = State::header;
};

// True when the characters form whole groups of some usable character
// offset: data groups of characters from blank to 'z', run groups of "{",
// two hexadecimal digits and a count character.
bool is_group_text(std::string_view text);

} // namespace bag
