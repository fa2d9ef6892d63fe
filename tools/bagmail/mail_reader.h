// Internet mail read for import: a message file (one message, or an mbox
// of many) parsed by GMime one message at a time over a stream that stays
// open, so a part's content is left in the file until it is decoded
// straight into a file of its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gmime/gmime.h>

#include "tools/bagmail/gobject_ptr.h"

namespace bagmail {

class MailFile {
public:
    MailFile() = default;
    ~MailFile();
    MailFile(const MailFile&) = delete;
    MailFile& operator=(const MailFile&) = delete;

    // Opens a message file; false, with `why`, when it cannot be read.
    bool open(const std::string& path, std::string& why);
    bool is_mbox() const { return mbox_; }
    // The next message, or none at the end of the file.
    GPtr<GMimeMessage> next();
    // True when the message that next() gave ends before its multipart's
    // closing boundary: the file was cut inside it.
    bool cut_short() const { return cut_short_; }

private:
    static void on_warning(gint64 offset, GMimeParserWarning warning, const gchar* item, gpointer self);

    GPtr<GMimeStream> stream_;
    GPtr<GMimeParser> parser_;
    bool mbox_ = false;
    bool ends_with_empty_line_ = false;
    bool cut_short_ = false;
    GMimeParserOptions* options_ = nullptr;
};

// The parts of a message that an import carries: the text body (the first
// text/plain part that is no attachment) and every other leaf part, an
// attached message whole. The other forms of the body (the HTML of a
// multipart/alternative) are left out and counted. A message that is its
// headers alone (no MIME headers, nothing after them) has no part.
struct MailParts {
    GMimeObject* body = nullptr;
    std::vector<GMimeObject*> attachments;
    std::size_t left_out = 0;
};

MailParts parts_of(GMimeMessage* message);

// True when the message holds a multipart, also inside an attached message.
bool holds_multipart(GMimeMessage* message);

// A part's name as the message gives it (UTF-8), or empty.
std::string part_file_name(GMimeObject* part);

// Writes a part's content, its transfer encoding undone, to `path`;
// false when it could not be written.
bool stage_content(GMimeObject* part, const std::string& path);

// Writes the text body staged at `decoded` to `path` as a DOS text file in
// code page 437: converted from the part's character set, every line end
// CR LF, a closing Ctrl-Z; in a body from an mbox (`from_mbox`), a line
// quoted as ">From " loses one '>'. Gives false when it could not be
// written; `transliterated` grows by the characters without a byte.
bool write_dos_text(GMimeObject* body, const std::string& decoded, const std::string& path, bool from_mbox,
                    std::size_t& transliterated);

} // namespace bagmail
