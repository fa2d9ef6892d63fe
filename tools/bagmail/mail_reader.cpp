// Parsing, walking the parts, decoding them into files, and the body's
// way into DOS text.
#include "tools/bagmail/mail_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/dos_file.h"
#include "tools/bagmail/mail_text.h"

namespace bagmail {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool is_text_plain(GMimeObject* part)
{
    return g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", "plain");
}

// A part without a disposition counts as inline, so it can still become the body.
bool is_attachment(GMimeObject* part)
{
    const char* disposition = g_mime_object_get_disposition(part);
    return disposition && g_ascii_strcasecmp(disposition, GMIME_DISPOSITION_ATTACHMENT) == 0;
}

// Goes through the tree depth first. The first plain text that is no attachment becomes the body,
// and the other leaves become attachments in message order. An embedded message is listed whole
// and not entered, so its own text never becomes the body.
void walk(GMimeObject* part, MailParts& out)
{
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* multi = GMIME_MULTIPART(part);
        const int count = g_mime_multipart_get_count(multi);
        const bool alternative =
            g_mime_content_type_is_type(g_mime_object_get_content_type(part), "multipart", "alternative");
        // The other children are the same text in other forms, so they are counted, not listed:
        // plain text beside HTML adds 1 to left_out. With a body already found, or no plain text
        // among the direct children, the multipart is walked like any other.
        if (alternative && !out.body) {
            for (int i = 0; i < count; ++i) {
                GMimeObject* child = g_mime_multipart_get_part(multi, i);
                if (GMIME_IS_PART(child) && is_text_plain(child) && !is_attachment(child)) {
                    out.body = child;
                    out.left_out += static_cast<std::size_t>(count - 1);
                    return;
                }
            }
        }
        for (int i = 0; i < count; ++i)
            walk(g_mime_multipart_get_part(multi, i), out);
        return;
    }
    if (GMIME_IS_PART(part) && !out.body && is_text_plain(part) && !is_attachment(part)) {
        out.body = part;
        return;
    }
    if (GMIME_IS_PART(part) || GMIME_IS_MESSAGE_PART(part))
        out.attachments.push_back(part);
}

// Line ends and the mboxrd quotes, on text whose line structure is ASCII
// (UTF-8 or PC bytes alike).
class LineFixer {
public:
    // The first character of the text is at a line start, so holding begins at once when
    // unquoting. Without unquoting it never begins.
    explicit LineFixer(bool unquote) : unquote_(unquote), holding_(unquote) {}

    // Appends to out. The state lasts from call to call, so a line start or a CR LF may be split
    // between two chunks.
    void feed(std::string_view text, std::string& out)
    {
        for (char c : text)
            put(c, out);
    }
    // Text that ends while a line start is still held, such as a last line of ">>Fro", would be
    // lost without this call.
    void finish(std::string& out)
    {
        out += head_;
        head_.clear();
    }

private:
    void put(char c, std::string& out)
    {
        // At a line start, characters are collected until it is clear whether they are '>' signs
        // followed by "From ". ">Fr" is still held; ">Fx" is settled at the x.
        if (holding_) {
            head_.push_back(c);
            const auto quotes = head_.find_first_not_of('>');
            if (quotes == std::string::npos && c != '\n')
                return;
            const std::string_view rest = std::string_view(head_).substr(quotes == std::string::npos ? head_.size() : quotes);
            if (rest.size() < 5 && std::string_view("From ").starts_with(rest) && quotes != std::string::npos)
                return;
            // Must come before the loop below: for an empty line the held text is just the line
            // end, and put_plain then sets holding_ again for the next line.
            holding_ = false;
            std::string line = std::move(head_);
            head_.clear();
            if (rest.starts_with("From "))
                line.erase(0, 1);
            for (char h : line)
                put_plain(h, out);
            return;
        }
        put_plain(c, out);
    }

    void put_plain(char c, std::string& out)
    {
        // A bare LF gets a CR and an existing CR LF stays as it is: "a\nb" becomes "a\r\nb". last_
        // starts at 0, so an LF as the very first character gets its CR too.
        if (c == '\n' && last_ != '\r')
            out.push_back('\r');
        out.push_back(c);
        last_ = c;
        if (c == '\n' && unquote_)
            holding_ = true;
    }

    bool unquote_;
    bool holding_;
    std::string head_;
    char last_ = 0;
};

void drop_last_line_end(GMimeObject* top)
{
    if (!top || !GMIME_IS_PART(top))
        return;
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(top));
    GMimeStream* stream = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (!stream)
        return;
    const gint64 start = stream->bound_start;
    // A negative bound_end means the stream has no set end, so the end comes from its length.
    // Empty content, or a length of -1 for an error, gives an end not above start and leaves the
    // part unchanged.
    const gint64 end = stream->bound_end >= 0 ? stream->bound_end : start + g_mime_stream_length(stream);
    if (end <= start)
        return;
    // The new stream is a view of the same bytes, one shorter, and copies nothing. Those bytes are
    // still transfer encoded, so the new wrapper must carry the old encoding. GMime takes its own
    // references, so both local ones can go.
    auto shorter = adopt(g_mime_stream_substream(stream, start, end - 1));
    auto wrapper = adopt(g_mime_data_wrapper_new_with_stream(shorter.get(), g_mime_data_wrapper_get_encoding(content)));
    g_mime_part_set_content(GMIME_PART(top), wrapper.get());
}

} // namespace

MailFile::~MailFile()
{
    parser_.reset();
    // The options are no GObject, so they are freed by hand. They exist only once next() has got
    // as far as parsing.
    if (options_)
        g_mime_parser_options_free(options_);
}

// GMime calls this while next() builds a message. The options hold a plain pointer to this object,
// so it must stay at its address from then on.
void MailFile::on_warning(gint64, GMimeParserWarning warning, const gchar*, gpointer self)
{
    if (warning == GMIME_WARN_TRUNCATED_MESSAGE || warning == GMIME_WARN_MALFORMED_MULTIPART)
        static_cast<MailFile*>(self)->cut_short_ = true;
}

bool MailFile::open(const std::string& path, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = bag::error_text(errno);
        return false;
    }
    char start[5] = {};
    // The first five bytes decide the format, and a shorter file is taken as a single message.
    // pread leaves the file position at the start, where the parser must begin.
    mbox_ = ::pread(fd, start, sizeof start, 0) == 5 && std::string_view(start, 5) == "From ";
    struct stat st {};
    char end[2] = {};
    ends_with_empty_line_ = ::fstat(fd, &st) == 0 && st.st_size >= 2 &&
                            ::pread(fd, end, sizeof end, st.st_size - 2) == 2 && end[0] == '\n' && end[1] == '\n';
    // The stream takes over the descriptor and closes it, so there is no close here.
    stream_ = adopt(g_mime_stream_fs_new(fd));
    parser_ = adopt(g_mime_parser_new_with_stream(stream_.get()));
    // Part contents stay in the file and are read when needed, so the file must not change while
    // its messages are in use.
    g_mime_parser_set_persist_stream(parser_.get(), TRUE);
    g_mime_parser_set_format(parser_.get(), mbox_ ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    return true;
}

// Null means the end, a file that was not opened, or a message that GMime could not build. For a
// single message the second call gives null, since the first drops the parser.
GPtr<GMimeMessage> MailFile::next()
{
    if (!parser_ || g_mime_parser_eos(parser_.get()))
        return nullptr;
    if (!options_) {
        options_ = g_mime_parser_options_new();
        g_mime_parser_options_set_warning_callback(options_, &MailFile::on_warning, this);
    }
    // Cleared before parsing, so the flag speaks of the latest message only.
    cut_short_ = false;
    GPtr<GMimeMessage> message = adopt(g_mime_parser_construct_message(parser_.get(), options_));
    // An mbox ends with the empty line that follows its last message; the
    // parser leaves it in that message's content when the message is one
    // part, where it would add a line end to the text.
    if (message && mbox_ && ends_with_empty_line_ && g_mime_parser_eos(parser_.get()))
        drop_last_line_end(g_mime_message_get_mime_part(message.get()));
    // A single message is the whole file.
    if (!mbox_)
        parser_.reset();
    return message;
}

namespace {

// A message that is its headers alone: no MIME headers, and nothing after
// the empty line that ends the headers.
bool is_headers_alone(GMimeObject* top)
{
    if (!GMIME_IS_PART(top) || g_mime_object_get_header(top, "Content-Type"))
        return false;
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(top));
    GMimeStream* stream = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    // A length of -1, when it cannot be told, does not count as empty.
    return !stream || g_mime_stream_length(stream) == 0;
}

// Only embedded messages need following: the first multipart met settles the answer, and other
// parts hold no further ones.
bool has_multipart(GMimeObject* part)
{
    if (!part)
        return false;
    if (GMIME_IS_MULTIPART(part))
        return true;
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        return inner && has_multipart(g_mime_message_get_mime_part(inner));
    }
    return false;
}

} // namespace

// A message of headers alone gives no body and no attachments, rather than an empty body. The
// parts belong to the message, so it must outlive the result.
MailParts parts_of(GMimeMessage* message)
{
    MailParts parts;
    GMimeObject* top = g_mime_message_get_mime_part(message);
    if (top && !is_headers_alone(top))
        walk(top, parts);
    return parts;
}

bool holds_multipart(GMimeMessage* message) { return has_multipart(g_mime_message_get_mime_part(message)); }

std::string part_file_name(GMimeObject* part)
{
    if (GMIME_IS_PART(part)) {
        const char* name = g_mime_part_get_filename(GMIME_PART(part));
        return name ? name : "";
    }
    return "";
}

// A part is written with its transfer encoding undone but its character set untouched; an embedded
// message is written whole, headers included. A part without content leaves an empty file and
// counts as success. After a failed write the file stays at path.
bool stage_content(GMimeObject* part, const std::string& path)
{
    // The work folder is the owner's alone; the file gets the usual
    // permissions for when it takes its name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    auto out = adopt(g_mime_stream_fs_new(fd));
    bool ok = true;
    if (GMIME_IS_PART(part)) {
        if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part)))
            ok = g_mime_data_wrapper_write_to_stream(content, out.get()) >= 0;
    } else if (GMIME_IS_MESSAGE_PART(part)) {
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part)))
            ok = g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out.get()) >= 0;
    }
    return g_mime_stream_flush(out.get()) == 0 && ok;
}

// Runs the decoded file through character set conversion, LineFixer and PcTextEncoder, in that
// order. transliterated is added to, not set, so one counter can serve several bodies.
bool write_dos_text(GMimeObject* body, const std::string& decoded, const std::string& path, bool from_mbox,
                    std::size_t& transliterated)
{
    // The character set that the part names; without one, or for ASCII,
    // the text is taken as UTF-8 (of which ASCII is a part), and bytes
    // that are no UTF-8 become '?' and are counted.
    const char* named = g_mime_object_get_content_type_parameter(body, "charset");
    std::string charset = named ? named : "utf-8";
    const bool as_is = g_ascii_strcasecmp(charset.c_str(), "utf-8") == 0 ||
                       g_ascii_strcasecmp(charset.c_str(), "us-ascii") == 0;
    const int fd = ::open(decoded.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto source = adopt(g_mime_stream_fs_new(fd));
    GPtr<GMimeStream> text;
    // Conversion comes first because LineFixer needs line ends in single bytes, which UTF-16, for
    // one, does not have. For a character set that iconv does not know the filter is null, and the
    // bytes are read as UTF-8.
    if (!as_is) {
        if (GMimeFilter* filter = g_mime_filter_charset_new(charset.c_str(), "UTF-8")) {
            text = adopt(g_mime_stream_filter_new(source.get()));
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(text.get()), filter);
            g_object_unref(filter);
        }
    }
    GMimeStream* in = text ? text.get() : source.get();

    bag::OutFile out(path, bag::Mode::binary, bag::Disposition::truncate);
    PcTextEncoder encoder;
    LineFixer lines(from_mbox);
    std::string buffer(kChunk, '\0');
    std::string fixed;
    std::string pc;
    for (;;) {
        const ssize_t n = g_mime_stream_read(in, buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        fixed.clear();
        lines.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), fixed);
        pc.clear();
        encoder.feed(fixed, pc);
        out.write(pc);
    }
    fixed.clear();
    // The order matters: the held line start has to go through the encoder before the encoder
    // itself is finished.
    lines.finish(fixed);
    pc.clear();
    encoder.feed(fixed, pc);
    encoder.finish(pc);
    // Added after encoding, so the DOS end-of-text mark is the file's last byte and is not counted
    // as a replaced character.
    pc.push_back(static_cast<char>(bag::kCtrlZ));
    out.write(pc);
    transliterated += encoder.transliterated();
    return out.close();
}

} // namespace bagmail
