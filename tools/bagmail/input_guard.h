// A first pass over a message file before GMime parses it. GMime keeps a
// message's headers, and the free text before and after the parts of a
// multipart, in memory, and builds one object per part; the parts' content
// it leaves in the file. So a file whose header blocks, free texts, part
// count or nesting pass these bounds is parsed in bounded memory, and a
// file that does not is refused with the reason, before a byte of it is
// converted.
#pragma once

#include <string>

namespace bagmail {

struct InputBounds {
    std::size_t header_line = 64 * 1024;         // one physical header line
    std::size_t header_block = 1024 * 1024;      // one block of headers
    std::size_t free_text = 1024 * 1024;         // before or after a multipart's parts
    std::size_t parts = 10000;                   // parts of one message
    std::size_t depth = 32;                      // multiparts within multiparts
};

// Empty when the file keeps within the bounds, else why not. An mbox
// (`mbox`) begins a new message at every "From " line outside a part.
// `nul_lines`, when given, gets the number of header lines that hold a NUL
// byte, where GMime ends the header (so the rest of it is lost).
std::string check_input_bounds(const std::string& path, bool mbox, const InputBounds& bounds = {},
                               std::size_t* nul_lines = nullptr);

} // namespace bagmail
