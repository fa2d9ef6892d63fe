// The message source writer.
#include "messages/source_writer.h"

namespace messages {

// Builds message source text that read_source can take back. write_source walks the messages in
// the order of the container, starts a module line at each change of module and passes each text
// through quote_text, which escapes what may not stand between quotes as itself.
std::string quote_text(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32 || c > 126) {
            // Two digits each time, high half first: byte 0x1A gives \x1A, so a letter B after it
            // is not taken into the escape.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string write_source(const Messages& messages, std::string_view heading)
{
    std::string out;
    if (!heading.empty())
        out += "# " + std::string(heading) + "\n";
    // Matches neither module 1 nor 2, so the first message gets its module line.
    int module = 0;
    for (const auto& [id, text] : messages) {
        if (id.module != module) {
            module = id.module;
            out += "\nmodule " + std::to_string(module) + "\n";
        }
        out += std::to_string(id.number) + " " + quote_text(text) + "\n";
    }
    return out;
}

} // namespace messages
