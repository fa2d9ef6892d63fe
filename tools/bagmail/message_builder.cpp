// Building a message: headers in the order of the envelope lines, then the
// parts. The body is converted into UTF-8 in the work folder first; how it
// is sent depends on what it holds:
// - plain ASCII with CR LF line ends and short lines: 7bit, with LF ends;
// - other text with CR LF line ends: quoted-printable, with LF ends;
// - text with a lone CR or LF, or a body alone whose last line has no line
//   end: base64, with every line end as it was, so that an import gives
//   back the same bytes.
// A closing Ctrl-Z of a text file is the DOS end of text and is left out.
#include "tools/bagmail/message_builder.h"

#include <fcntl.h>
#include <memory>

#include <glib.h>

#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/path.h"
#include "tools/bagmail/envelope_headers.h"
#include "tools/bagmail/header_text.h"
#include "tools/bagmail/mail_text.h"

namespace bagmail {

namespace {

constexpr std::string_view kIdDomain = "bagmail.invalid";
constexpr std::size_t kMaxSevenBitLine = 998;

using Checksum = std::unique_ptr<GChecksum, decltype(&g_checksum_free)>;

struct BodyShape {
    bool crlf_only = true;     // every CR before an LF, every LF after a CR
    bool plain_ascii = true;   // printable ASCII and tabs only
    std::size_t longest = 0;   // the longest line, without its end
    bool ends_open = false;    // the last line has no line end
};

// Reads the body's bytes, without the closing Ctrl-Z of a text section,
// in blocks handed to `use`.
template <class Use> void read_body(const Section& section, Use use)
{
    std::int64_t left = section.size;
    if (section.record_type.starts_with("TYPE1") && left > 0) {
        bag::InFile last(section.path, bag::Mode::binary);
        last.seek(left - 1);
        if (last.get() == bag::kCtrlZ)
            --left;
    }
    bag::InFile in(section.path, bag::Mode::binary);
    const unsigned char* data = nullptr;
    while (left > 0) {
        const std::size_t n = in.read_in_place(data, static_cast<std::size_t>(std::min<std::int64_t>(left, bag::kReadSize)));
        if (n == 0)
            break;
        use(reinterpret_cast<const char*>(data), n);
        left -= static_cast<std::int64_t>(n);
    }
}

BodyShape shape_of(const Section& section)
{
    BodyShape shape;
    int last = -1;
    std::size_t line = 0;
    read_body(section, [&](const char* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            if (b == '\n') {
                if (last != '\r')
                    shape.crlf_only = false;
                line = 0;
            } else {
                if (last == '\r')
                    shape.crlf_only = false;
                if (b != '\r') {
                    ++line;
                    shape.longest = std::max(shape.longest, line);
                    if (b >= 127 || (b < 32 && b != '\t'))
                        shape.plain_ascii = false;
                }
            }
            last = b;
        }
    });
    // A CR that ends the text is a lone one too.
    if (last == '\r')
        shape.crlf_only = false;
    if (last >= 0 && last != '\n')
        shape.ends_open = true;
    return shape;
}

std::string hex_of(GChecksum* sum) { return g_checksum_get_string(sum); }

std::string text_of_header(const BagMessage& source, std::string_view prefix)
{
    for (const std::string& line : source.lines)
        if (line.starts_with(prefix))
            return pc_to_utf8(line.substr(prefix.size()));
    return "";
}

} // namespace

GPtr<GMimeObject> MessageBuilder::body_part(const Section& section, bool alone, bool& ok)
{
    BodyShape shape = shape_of(section);
    // A reader takes the line end that closes a message as the last line's
    // own; inside a multipart the line end before the boundary is the
    // boundary's, so only a body alone must say that it has none.
    if (alone && shape.ends_open)
        shape.crlf_only = false;
    const std::string path = work_.file("body-" + std::to_string(++bodies_));
    bag::OutFile out(path, bag::Mode::binary, bag::Disposition::truncate);
    bool any_high = false;
    read_body(section, [&](const char* data, std::size_t n) {
        std::string chunk;
        chunk.reserve(n + n / 2);
        for (std::size_t i = 0; i < n; ++i) {
            // With CR LF ends only, each CR is dropped: the LF stays.
            if (shape.crlf_only && data[i] == '\r')
                continue;
            if (static_cast<unsigned char>(data[i]) >= 128)
                any_high = true;
            append_pc_as_utf8(chunk, std::string_view(data + i, 1));
        }
        out.write(chunk);
    });
    if (!out.close()) {
        bag::say("Failed to write file: " + path + " (" + bag::error_text(out.error()) + ")\n");
        ok = false;
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        bag::say("Failed to open file: " + path + "\n");
        ok = false;
        return nullptr;
    }
    auto stream = adopt(g_mime_stream_fs_new(fd));
    auto content = adopt(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    auto part = adopt(g_mime_text_part_new_with_subtype("plain"));
    g_mime_part_set_content(GMIME_PART(part.get()), content.get());
    g_mime_text_part_set_charset(part.get(), any_high ? "utf-8" : "us-ascii");
    GMimeContentEncoding encoding = GMIME_CONTENT_ENCODING_BASE64;
    if (shape.crlf_only)
        encoding = shape.plain_ascii && shape.longest <= kMaxSevenBitLine ? GMIME_CONTENT_ENCODING_7BIT
                                                                           : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    g_mime_part_set_content_encoding(GMIME_PART(part.get()), encoding);
    ok = true;
    return GPtr<GMimeObject>(GMIME_OBJECT(part.release()));
}

GPtr<GMimeObject> MessageBuilder::attachment(const Section& section, const std::string& name)
{
    const MediaType type = types_.of_file(section.path, section.record_type.starts_with("TYPE1"));
    const auto slash = type.type.find('/');
    auto part = adopt(g_mime_part_new_with_type(type.type.substr(0, slash).c_str(),
                                                type.type.substr(slash + 1).c_str()));
    if (!type.charset.empty())
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "charset", type.charset.c_str());
    const int fd = ::open(section.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto stream = adopt(g_mime_stream_fs_new(fd));
    auto content = adopt(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), content.get());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part.get()), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(part.get(), pc_to_utf8(name).c_str());
    return GPtr<GMimeObject>(GMIME_OBJECT(part.release()));
}

bool MessageBuilder::build(const BagMessage& source, BuiltMessage& out)
{
    out.message = adopt(g_mime_message_new(FALSE));
    GMimeObject* message = GMIME_OBJECT(out.message.get());
    GMimeHeaderList* headers = g_mime_object_get_header_list(message);

    // The digest that names the message: the bag's info line, the
    // message's place in its bag, its lines and its files' contents.
    Checksum sum(g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
    const auto add = [&](std::string_view text) {
        g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
        g_checksum_update(sum.get(), reinterpret_cast<const guchar*>("\n"), 1);
    };
    add(source.info);
    add(std::to_string(source.number));

    bool date_taken = false;
    bool id_taken = false;
    for (const std::string& line : source.lines) {
        add(line);
        const Header header = header_for_line(line, date_taken, id_taken);
        date_taken = date_taken || g_ascii_strcasecmp(header.name.c_str(), "Date") == 0;
        id_taken = id_taken || g_ascii_strcasecmp(header.name.c_str(), "Message-ID") == 0;
        g_mime_header_list_append(headers, header.name.c_str(), "", nullptr);
        GMimeHeader* added = g_mime_header_list_get_header_at(headers, g_mime_header_list_get_count(headers) - 1);
        g_mime_header_set_raw_value(added, raw_header_value(header.value).c_str());
    }

    // The body: the first body entry with a file, else the first text entry.
    std::ptrdiff_t body = -1;
    std::ptrdiff_t first_text = -1;
    std::vector<std::pair<std::string, const Section*>> files;
    for (const BagEntry& entry : source.entries) {
        if (!entry.section)
            continue;
        const auto at = static_cast<std::ptrdiff_t>(files.size());
        if (body < 0 && entry.text.starts_with(bag::kBodyPrefix))
            body = at;
        if (first_text < 0 && bag::record_type(entry.text) == 1)
            first_text = at;
        files.emplace_back(bag::path_tail(entry.text), entry.section);
        add(entry.section->digest);
    }
    if (body < 0)
        body = first_text;
    out.id_digest = hex_of(sum.get()).substr(0, 32);

    std::vector<GPtr<GMimeObject>> parts;
    if (body >= 0) {
        bool ok = false;
        auto part = body_part(*files[static_cast<std::size_t>(body)].second, files.size() == 1, ok);
        if (!ok)
            return false;
        parts.push_back(std::move(part));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (static_cast<std::ptrdiff_t>(i) == body)
            continue;
        auto part = attachment(*files[i].second, files[i].first);
        if (!part) {
            bag::say("Failed to open file: " + files[i].second->path + "\n");
            return false;
        }
        parts.push_back(std::move(part));
    }
    out.has_body = body >= 0;
    // A message without files stays its headers alone, without MIME
    // headers or a body, which an import takes as a message without a
    // body (an empty body file has a part of its own).
    if (parts.size() == 1 && body >= 0) {
        g_mime_message_set_mime_part(out.message.get(), parts.front().get());
    } else if (!parts.empty()) {
        auto mixed = adopt(g_mime_multipart_new_with_subtype("mixed"));
        // The boundary comes from the digest too, so that the same message
        // is the same bytes. "=-" stands in no base64 or quoted-printable
        // line, and the digest in no text that it is a digest of.
        g_mime_multipart_set_boundary(mixed.get(), ("=-" + out.id_digest).c_str());
        for (auto& part : parts)
            g_mime_multipart_add(mixed.get(), part.get());
        g_mime_message_set_mime_part(out.message.get(), GMIME_OBJECT(mixed.get()));
    }

    std::string added;
    if (!date_taken) {
        GDateTime* when = g_date_time_new_from_unix_utc(date_);
        g_mime_message_set_date(out.message.get(), when);
        g_date_time_unref(when);
        added = "Date";
    }
    if (!id_taken) {
        g_mime_message_set_message_id(out.message.get(), (out.id_digest + "@" + std::string(kIdDomain)).c_str());
        added += added.empty() ? "Message-ID" : ", Message-ID";
    }
    if (!added.empty())
        g_mime_object_append_header(message, std::string(kAddedHeader).c_str(), added.c_str(), nullptr);
    out.date = date_;
    if (date_taken) {
        if (GDateTime* when = g_mime_message_get_date(out.message.get()))
            out.date = g_date_time_to_unix(when);
    }
    out.sender = text_of_header(source, bag::kFromPrefix);
    return true;
}

} // namespace bagmail
