// CR insertion for the writer and the CR rule for the reader.
#include "bag/codec/text_rules.h"

#include <cstring>

#include "bag/runtime/scan.h"

namespace bag {

std::size_t insert_crs(const unsigned char* in, std::size_t n, unsigned char* out)
{
    // The text between LFs is copied whole.
    std::size_t w = 0;
    std::size_t i = 0;
    while (i < n) {
        const void* found = std::memchr(in + i, '\n', n - i);
        const std::size_t lf = found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - in) : n;
        std::memcpy(out + w, in + i, lf - i);
        w += lf - i;
        if (lf == n)
            break;
        out[w++] = '\r';
        out[w++] = '\n';
        i = lf + 1;
    }
    return w;
}

void ReaderText::put_chunk(unsigned char* chunk, std::size_t n, std::string& out)
{
    const std::size_t base = out.size();
    out.resize(base + n);
    out.resize(base + put_chunk(chunk, n, out.data() + base));
}

bool ReaderText::keeps_all(const unsigned char* data, std::size_t n) const
{
    // A CR is dropped only with another right behind it, in the chunk or
    // across the end of the chunk before; a pair anywhere is enough to
    // look closer.
    return !table_ && !(n > 0 && data[0] == '\r' && last_written_cr_) && !has_pair_of(data, n, '\r');
}

std::size_t ReaderText::put_chunk(unsigned char* chunk, std::size_t n, char* out)
{
    if (table_)
        n = xlate_apply(*table_, chunk, n);
    if (n == 0)
        return 0;
    if (!(chunk[0] == '\r' && last_written_cr_ && n > 1) && !has_pair_of(chunk, n, '\r')) {
        // The common chunk, whose CRs all stay (CR LF line ends), in one copy
        // or none.
        if (out != reinterpret_cast<char*>(chunk))
            std::memcpy(out, chunk, n);
        last_written_cr_ = chunk[n - 1] == '\r';
        return n;
    }
    // Only CRs can be dropped: the bytes between them are copied whole,
    // never ahead of where they are read.
    std::size_t w = 0;
    std::size_t i = 0;
    while (i + 1 < n) {
        const void* found = std::memchr(chunk + i, '\r', n - 1 - i);
        const std::size_t cr = found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - chunk)
                                     : n - 1;
        std::memmove(out + w, chunk + i, cr - i);
        w += cr - i;
        if (cr == n - 1)
            break;
        if (!(chunk[cr + 1] == '\r' || (cr == 0 && last_written_cr_)))
            out[w++] = '\r';
        i = cr + 1;
    }
    // The chunk's last byte is always written.
    out[w++] = static_cast<char>(chunk[n - 1]);
    last_written_cr_ = chunk[n - 1] == '\r';
    return w;
}

} // namespace bag
