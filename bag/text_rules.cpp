// CR insertion for the writer and the CR rule for the reader.
#include "text_rules.h"

namespace bag {

std::size_t insert_crs(const unsigned char* in, std::size_t n, unsigned char* out)
{
    std::size_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (in[i] == '\n')
            out[w++] = '\r';
        out[w++] = in[i];
    }
    return w;
}

void ReaderText::put_chunk(unsigned char* chunk, std::size_t n, std::string& out)
{
    if (table_)
        n = xlate_apply(*table_, chunk, n);
    if (n == 0)
        return;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (chunk[i] == '\r' && (chunk[i + 1] == '\r' || (i == 0 && last_written_cr_)))
            continue;
        out.push_back(static_cast<char>(chunk[i]));
    }
    // The chunk's last byte is always written.
    out.push_back(static_cast<char>(chunk[n - 1]));
    last_written_cr_ = chunk[n - 1] == '\r';
}

} // namespace bag
