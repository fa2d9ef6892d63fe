// Encoding of header values into encoded words, and their decoding.
//
// Encoded words are decoded here, byte for byte, so that every character
// that an export put in one comes back (GMime's own decoder gives '?' for a
// NUL); the character sets are GMime's and GLib's, and what this decoder
// does not take (a character set that cannot be converted) goes to GMime's
// decoder as before.
#include "tools/bagmail/header_text.h"

#include <algorithm>
#include <memory>

#include <glib.h>
#include <gmime/gmime.h>

namespace bagmail {

namespace {

// An encoded word holds at most 75 characters, its frame included.
constexpr std::size_t kWordChars = 75;
constexpr std::string_view kWordStart = "=?UTF-8?Q?";
constexpr std::string_view kWordEnd = "?=";
// A line of a header holds at most 998 characters; the name and its colon
// take up to 77 of them. A longer word goes as encoded words, and a long
// run of blanks is folded, so that no line grows past this.
constexpr std::size_t kLineRoom = 900;

using GString = std::unique_ptr<char, decltype(&g_free)>;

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

std::size_t last_line_length(const std::string& raw)
{
    const auto end = raw.rfind('\n');
    return end == std::string::npos ? raw.size() : raw.size() - end - 1;
}

// The bytes of an encoded word's text in the Q or B form.
std::string decoded_bytes(char form, std::string_view text)
{
    std::string bytes;
    if (form == 'B' || form == 'b') {
        bytes.resize(text.size() * 3 / 4 + 3);
        gint state = 0;
        guint save = 0;
        const gsize n = g_base64_decode_step(text.data(), text.size(), reinterpret_cast<guchar*>(bytes.data()),
                                             &state, &save);
        bytes.resize(n);
        return bytes;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            bytes.push_back(' ');
        } else if (c == '=' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2])) {
            bytes.push_back(static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    return bytes;
}

// One encoded word "=?charset?Q?text?=" at the start of `text`: its length
// and, in `utf8`, what it says (as GMime's decoder reads it when its
// character set cannot be converted here); 0 when none stands there.
std::size_t encoded_word(std::string_view text, std::string& utf8)
{
    if (!text.starts_with("=?"))
        return 0;
    const auto charset_end = text.find('?', 2);
    if (charset_end == std::string_view::npos || charset_end + 2 >= text.size() || text[charset_end + 2] != '?')
        return 0;
    const char form = text[charset_end + 1];
    if (std::string_view("QqBb").find(form) == std::string_view::npos)
        return 0;
    const auto body = charset_end + 3;
    const auto end = text.find("?=", body);
    if (end == std::string_view::npos)
        return 0;
    const std::string_view payload = text.substr(body, end - body);
    if (payload.find_first_of(" \t?") != std::string_view::npos)
        return 0;
    // A language after '*' (RFC 2231) says nothing about the bytes.
    std::string charset(text.substr(2, charset_end - 2));
    charset = charset.substr(0, charset.find('*'));
    const std::string bytes = decoded_bytes(form, payload);
    const char* iconv_name = g_mime_charset_iconv_name(charset.c_str());
    if (g_ascii_strcasecmp(iconv_name, "UTF-8") == 0 || g_ascii_strcasecmp(charset.c_str(), "us-ascii") == 0) {
        // Bytes that are no UTF-8 are counted where the text becomes PC text.
        utf8 = bytes;
        return end + 2;
    }
    gsize written = 0;
    GString converted(g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", iconv_name, nullptr,
                                &written, nullptr),
                      &g_free);
    if (converted) {
        utf8.assign(converted.get(), written);
    } else {
        GString decoded(g_mime_utils_header_decode_text(nullptr, std::string(text.substr(0, end + 2)).c_str()), &g_free);
        utf8 = decoded ? decoded.get() : "";
    }
    return end + 2;
}

// Text outside encoded words: 8-bit bytes as GMime takes them (UTF-8, else
// the locale's or Latin-1).
std::string plain_text(std::string_view text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || text.empty())
        return std::string(text);
    GString decoded(g_mime_utils_decode_8bit(nullptr, text.data(), text.size()), &g_free);
    return decoded ? decoded.get() : std::string(text);
}

// The blanks between two encoded words are no text of the value. Encoded
// words are taken also where they touch other text, as GMime's decoder
// takes them.
std::string decode_words(std::string_view text)
{
    std::string out;
    std::size_t plain_from = 0;
    bool after_word = false;
    for (std::size_t i = 0; i < text.size();) {
        std::string utf8;
        const std::size_t n = encoded_word(text.substr(i), utf8);
        if (n == 0) {
            ++i;
            continue;
        }
        const std::string_view between = text.substr(plain_from, i - plain_from);
        if (!(after_word && std::all_of(between.begin(), between.end(), is_blank)))
            out += plain_text(between);
        out += utf8;
        i += n;
        plain_from = i;
        after_word = true;
    }
    out += plain_text(text.substr(plain_from));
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
        if (!word.empty() && (needs_words(word) || word.size() > kLineRoom)) {
            (run.empty() ? raw : run) += blanks;
            run += word;
            continue;
        }
        flush_run();
        // A line end put before a blank is taken out again by unfolding,
        // the blank stays: the value is the same.
        for (std::size_t b = 0; b < blanks.size(); ++b) {
            const bool last = b + 1 == blanks.size();
            if (last_line_length(raw) > 0 && last_line_length(raw) + (last ? word.size() + 1 : 1) > kLineRoom)
                raw.push_back('\n');
            raw.push_back(blanks[b]);
        }
        raw += word;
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
    const std::string_view rest = std::string_view(text).substr(lead);
    if (!needs_words(rest))
        return text;
    return text.substr(0, lead) + decode_words(rest);
}

} // namespace bagmail
