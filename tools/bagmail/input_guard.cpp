// The first pass: header blocks found where the parser will find them
// (the message's start, after a boundary line, after the headers of a
// message/rfc822 part), multipart boundaries taken from the Content-Type
// headers (parsed by GMime, in memory the bounds already keep small).
#include "tools/bagmail/input_guard.h"

#include <vector>

#include <gmime/gmime.h>

#include "bag/runtime/dos_file.h"

namespace bagmail {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Strips the tail only, CR LF included, so that a boundary line with trailing blanks still
// compares equal.
std::string trimmed_line(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return std::string(line);
}

// Follows one file piece by piece without keeping its content. Each piece is tried first as an
// mbox separator, then as a boundary line, then taken as header bytes, and last as text around the
// parts. multiparts_ is the stack of open multiparts, innermost last; the end of a header block
// may push onto it. bounds_ is a reference, so the bounds must outlive the scanner.
class Scanner {
public:
    explicit Scanner(const InputBounds& bounds) : bounds_(bounds) {}

    std::string line(std::string_view piece, bool line_start, bool mbox);
    std::size_t nul_lines() const { return nul_lines_; }
    // nul_lines_ is left alone because it counts over the whole file, while the part count starts
    // again with each message.
    void new_message()
    {
        multiparts_.clear();
        start_headers();
        parts_ = 0;
    }

private:
    struct Multipart {
        std::string boundary;
        bool before_parts = true;   // in the free text before the first part
        bool after_parts = false;   // in the free text after the last
        std::size_t free_text = 0;
    };

    void start_headers()
    {
        in_headers_ = true;
        block_ = 0;
        content_type_.clear();
        in_content_type_ = false;
    }
    std::string end_headers();

    const InputBounds& bounds_;
    std::vector<Multipart> multiparts_;
    bool in_headers_ = true;
    std::size_t block_ = 0;
    // Bytes of the current header line so far, summed over its pieces and with its line end.
    std::size_t physical_ = 0;
    std::string content_type_;
    bool in_content_type_ = false;
    std::size_t parts_ = 0;
    std::size_t nul_lines_ = 0;
    bool nul_in_line_ = false;
};

// Gives a reason to refuse, or an empty string. A missing or unparsable Content-Type opens no
// multipart, so what follows counts as content.
std::string Scanner::end_headers()
{
    in_headers_ = false;
    if (content_type_.empty())
        return {};
    GMimeContentType* type = g_mime_content_type_parse(nullptr, content_type_.c_str());
    if (!type)
        return {};
    std::string why;
    if (g_mime_content_type_is_type(type, "multipart", "*")) {
        const char* boundary = g_mime_content_type_get_parameter(type, "boundary");
        if (boundary && *boundary) {
            // With a depth of 32 the stack can hold 32 multiparts, and the 33rd is refused.
            if (multiparts_.size() >= bounds_.depth)
                why = "multiparts nested more than " + std::to_string(bounds_.depth) + " deep";
            else
                multiparts_.push_back({boundary, true, false, 0});
        }
    } else if (g_mime_content_type_is_type(type, "message", "rfc822") ||
               g_mime_content_type_is_type(type, "message", "global")) {
        // The embedded message's headers follow at once.
        g_object_unref(type);
        start_headers();
        return {};
    }
    g_object_unref(type);
    return why;
}

std::string Scanner::line(std::string_view piece, bool line_start, bool mbox)
{
    if (line_start && mbox && piece.starts_with("From ") && !in_headers_) {
        new_message();
        return {};
    }
    if (line_start && !multiparts_.empty() && piece.starts_with("--")) {
        const std::string text = trimmed_line(piece);
        // Searches from the innermost multipart outwards, since an outer boundary also ends inner
        // multiparts that were never closed. With "b" inside "a", the line --a matches at i = 0
        // and the resize to 1 drops "b".
        for (std::size_t i = multiparts_.size(); i-- > 0;) {
            const std::string open = "--" + multiparts_[i].boundary;
            if (text != open && text != open + "--")
                continue;
            multiparts_.resize(i + 1);
            Multipart& m = multiparts_.back();
            m.before_parts = false;
            if (text == open) {
                m.after_parts = false;
                if (++parts_ > bounds_.parts)
                    return "more than " + std::to_string(bounds_.parts) + " parts in one message";
                start_headers();
            } else {
                // The closed multipart stays on the stack, so the text after it is charged to it
                // until an outer boundary or a new message removes it. The count restarts here,
                // which gives the text after the parts an allowance of its own.
                m.after_parts = true;
                m.free_text = 0;
                in_headers_ = false;
            }
            return {};
        }
    }
    if (in_headers_) {
        physical_ = line_start ? piece.size() : physical_ + piece.size();
        block_ += piece.size();
        if (physical_ > bounds_.header_line)
            return "a header line of more than " + std::to_string(bounds_.header_line / 1024) + " KiB";
        if (block_ > bounds_.header_block)
            return "headers of more than " + std::to_string(bounds_.header_block / 1024) + " KiB";
        if (line_start)
            nul_in_line_ = false;
        if (!nul_in_line_ && piece.find('\0') != std::string_view::npos) {
            nul_in_line_ = true;
            ++nul_lines_;
        }
        // The line_start test keeps a lone line end, left over from a line cut into pieces, from
        // passing for the empty line.
        if (line_start && (piece == "\n" || piece == "\r\n"))
            return end_headers();
        // A folded line, or a later piece of the same line, leaves the flag as it is and so still
        // belongs to the header before it.
        if (line_start && piece.front() != ' ' && piece.front() != '\t')
            in_content_type_ = starts_with_nocase(piece, "Content-Type:");
        // Joins a folded header into one line for the parser: "Content-Type: multipart/mixed;" and
        // a next line of tab and "boundary=x" give one string with both. 13 is the length of
        // "Content-Type:".
        if (in_content_type_)
            content_type_ += trimmed_line(starts_with_nocase(piece, "Content-Type:") && line_start
                                              ? piece.substr(13)
                                              : piece) + " ";
        return {};
    }
    if (!multiparts_.empty()) {
        Multipart& m = multiparts_.back();
        if (m.before_parts || m.after_parts) {
            m.free_text += piece.size();
            if (m.free_text > bounds_.free_text)
                return "more than " + std::to_string(bounds_.free_text / 1024) +
                       " KiB of text around the parts of a multipart";
        }
    }
    return {};
}

} // namespace

// nul_lines is written only when the whole file passes; on a refusal or a read error it keeps its
// old value.
std::string check_input_bounds(const std::string& path, bool mbox, const InputBounds& bounds, std::size_t* nul_lines)
{
    bag::InFile in(path, bag::Mode::binary);
    if (!in.is_open())
        return bag::error_text(in.error());
    Scanner scanner(bounds);
    std::string piece;
    bool line_start = true;
    bool first = true;
    while (in.read_line(piece, bounds.header_line + 1)) {
        // The scanner starts out inside headers, where a "From " line is no separator, so the
        // mbox's opening line has to be skipped here.
        if (first && mbox && piece.starts_with("From ")) {
            first = false;
            line_start = piece.back() == '\n';
            continue;
        }
        first = false;
        const std::string why = scanner.line(piece, line_start, mbox);
        if (!why.empty())
            return why;
        line_start = piece.back() == '\n';
    }
    if (in.failed())
        return bag::error_text(in.error());
    if (nul_lines)
        *nul_lines = scanner.nul_lines();
    return {};
}

} // namespace bagmail
