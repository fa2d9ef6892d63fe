// The extra steps that text files (record type 1) take on both sides.
//
// The writer reads a text file with CR LF made into LF, puts a CR back
// before every LF of a block and passes the block through its translation
// table. The reader passes the bytes of each data line (a chunk) through its
// own table and drops the stray CRs that a text once written with CR CR LF
// line ends brings back: a CR is dropped when another CR follows it in the
// chunk, or when it opens the chunk and the last byte written to the file
// was a CR; a chunk's last byte is always written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "bag/runtime/xlate.h"

namespace bag {

// Copies in[0..n) to out, putting a CR before every LF; out must have room
// for 2 * n bytes. Gives the number of bytes written.
std::size_t insert_crs(const unsigned char* in, std::size_t n, unsigned char* out);

// The reader's text rules for one output file.
class ReaderText {
public:
    explicit ReaderText(const std::optional<XlateTable>& table) : table_(table) {}

    // Starts a new output file: no byte has been written to it yet.
    void restart() { last_written_cr_ = false; }

    // Translates the chunk in place (up to its first NUL) and appends what
    // remains of it to `out` by the CR rule.
    void put_chunk(unsigned char* chunk, std::size_t n, std::string& out);
    // The same into memory with room for n bytes, which may be the chunk
    // itself; gives how many it wrote.
    std::size_t put_chunk(unsigned char* chunk, std::size_t n, char* out);

    // True when put_chunk() would give back every byte of data[0..n), in
    // one chunk or cut into any chunks: no table, and no CR that the rule
    // drops.
    bool keeps_all(const unsigned char* data, std::size_t n) const;
    // Counts data[0..n) (n > 0) as written whole.
    void passed(const unsigned char* data, std::size_t n) { last_written_cr_ = data[n - 1] == '\r'; }

private:
    std::optional<XlateTable> table_;
    bool last_written_cr_ = false;
};

} // namespace bag
