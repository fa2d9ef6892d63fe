// Encoding of header values into encoded words, and their decoding through
// GMime.
#include "tools/bagmail/header_text.h"

#include <memory>

#include <gmime/gmime.h>

namespace bagmail {

namespace {

// An encoded word holds at most 75 characters, its frame included.
constexpr std::size_t kWordChars = 75;
constexpr std::string_view kWordStart = "=?UTF-8?Q?";
constexpr std::string_view kWordEnd = "?=";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool needs_words(std::string_view text)
{
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x7F || (b < 0x20 && c != '\t'))
            return true;
    }
    return text.find("=?") != std::string_view::npos;
}

// The Q form of one character (its UTF-8 bytes).
std::string q_form(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == ' ') {
            out.push_back('_');
        } else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                   c == '!' || c == '*' || c == '+' || c == '-' || c == '/') {
            out.push_back(c);
        } else {
            out.push_back('=');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

// Encoded words for the text, each ending at a character's end, folded
// onto lines of their own.
std::string encoded_words(std::string_view text)
{
    std::string out;
    std::string word;
    const auto close = [&] {
        if (!out.empty())
            out += "\n ";
        out += kWordStart;
        out += word;
        out += kWordEnd;
        word.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        const std::string q = q_form(text.substr(i, n));
        if (!word.empty() && kWordStart.size() + word.size() + q.size() + kWordEnd.size() > kWordChars)
            close();
        word += q;
        i += n;
    }
    if (!word.empty() || out.empty())
        close();
    return out;
}

} // namespace

// Words that need no encoding stay as they are, so that an address in
// angle brackets remains an address; a run of words that need it is one
// sequence of encoded words with its inner blanks inside them (a decoder
// drops the blanks between two encoded words, and keeps those between an
// encoded word and a plain one).
std::string raw_header_value(std::string_view text)
{
    std::string raw;
    std::string run;   // words to be encoded, with the blanks between them
    const auto flush_run = [&] {
        if (!run.empty())
            raw += encoded_words(run);
        run.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && is_blank(text[end]))
            ++end;
        const std::string_view blanks = text.substr(i, end - i);
        i = end;
        while (end < text.size() && !is_blank(text[end]))
            ++end;
        const std::string_view word = text.substr(i, end - i);
        i = end;
        if (!word.empty() && needs_words(word)) {
            (run.empty() ? raw : run) += blanks;
            run += word;
        } else {
            flush_run();
            raw += blanks;
            raw += word;
        }
    }
    flush_run();
    raw.push_back('\n');
    return raw;
}

std::string header_value_text(std::string_view raw)
{
    // Unfolding takes out the line ends that stand before a blank.
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        if (raw[i] == '\n')
            continue;
        text.push_back(raw[i]);
    }
    std::size_t lead = 0;
    while (lead < text.size() && is_blank(text[lead]))
        ++lead;
    const std::string rest = text.substr(lead);
    if (!needs_words(rest))
        return text;
    std::unique_ptr<char, decltype(&g_free)> decoded(g_mime_utils_header_decode_text(nullptr, rest.c_str()),
                                                     &g_free);
    return text.substr(0, lead) + (decoded ? decoded.get() : "");
}

} // namespace bagmail
