// Fuzz target: any bytes, encoded into a file section and decoded again,
// for every key that the tools accept and every record type.
//
// Input: a record type byte (1, 2 or 3 by its value modulo 3), a key
// length byte (modulo 16; 0 for no key), the key, then the file's bytes.
// The section is written by encode_file from a real file and read back
// line by line as opensack reads it.
//
// Binary files come back exactly. A text file is read as DOS text (CR LF
// becomes LF, a Ctrl-Z ends it) and written with a CR before every LF; it
// comes back as that text and one closing Ctrl-Z. The reader's CR rule
// drops a CR only next to another CR, so the text comes back exactly when
// it has no two CRs in a row, and otherwise with only CRs of such runs
// missing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bag/codec/decode.h"
#include "bag/codec/encode.h"
#include "bag/codec/key.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "fuzz_support.h"

using fuzz_support::check;

namespace {

// The text that the writer carries for a file of these bytes.
std::string carried_text(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        if (bytes[i] == '\n')
            text.push_back('\r');
        text.push_back(bytes[i]);
    }
    return text;
}

// The text with every run of CRs made one CR.
std::string one_cr_per_run(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c != '\r' || out.empty() || out.back() != '\r')
            out.push_back(c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int type = data[0] % 3 + 1;
    const std::size_t key_size = data[1] % 16;
    if (size < 2 + key_size)
        return 0;
    const std::string_view key(reinterpret_cast<const char*>(data + 2), key_size);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2 + key_size),
                                 size - 2 - key_size);
    const int offset = key.empty() ? bag::kDefaultOffset : bag::key_offset(key);
    if (!bag::offset_is_usable(offset))
        return 0;   // the tools refuse such a key

    const auto file = fuzz_support::scratch().path() / "file";
    const auto section = fuzz_support::scratch().path() / "section";
    fuzz_support::write_file(file, bytes);
    {
        bag::InFile in(file.string(), type == 1 ? bag::Mode::text : bag::Mode::binary);
        bag::OutFile out(section.string(), bag::Mode::text, bag::Disposition::truncate);
        bag::encode_file(out, in, type, offset, std::nullopt, bag::codec_path_from_environment());
        check(out.close(), "the section could not be written");
    }

    bag::InFile in(section.string(), bag::Mode::text);
    bag::SectionDecoder decoder(offset, std::nullopt, bag::codec_path_from_environment());
    decoder.start("TYPE" + std::to_string(type));
    std::string line, back;
    bool ended = false;
    while (!ended && in.read_line(line, bag::kEnvelopeLineLimit)) {
        check(line.back() == '\n' && line.size() <= bag::kLineChars + 1, "a data line too long");
        check(!bag::line_is(line, bag::kEndOfBag), "a data line that ends the bag");
        ended = decoder.feed(bag::line_text(line), back);
    }
    check(ended, "the data have no end");
    check(!in.read_line(line, bag::kEnvelopeLineLimit), "lines after the end of the data");
    check(!decoder.malformed(), "a damaged data line");

    if (type != 1) {
        check(back == bytes, "a binary file did not come back");
        return 0;
    }
    const std::string text = carried_text(bytes) + '\x1a';
    if (text.find("\r\r") == std::string::npos)
        check(back == text, "a text file did not come back");
    else
        check(one_cr_per_run(back) == one_cr_per_run(text), "a text file lost more than CRs");
    return 0;
}
