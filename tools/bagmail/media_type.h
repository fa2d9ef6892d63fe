// The media type of a carried file, told from its content by libmagic.
#pragma once

#include <string>

struct magic_set;

namespace bagmail {

struct MediaType {
    std::string type;      // "application/pdf"; application/octet-stream when unknown
    std::string charset;   // for text: us-ascii, utf-8, or IBM437 for other 8-bit text
};

// The database is loaded on the first file that is looked at.
class MediaTypes {
public:
    MediaTypes() = default;
    ~MediaTypes();
    MediaTypes(const MediaTypes&) = delete;
    MediaTypes& operator=(const MediaTypes&) = delete;

    // `text_file`: the file is DOS text (a section of record type 1), whose
    // closing Ctrl-Z is no part of its content.
    MediaType of_file(const std::string& path, bool text_file);

private:
    ::magic_set* cookie_ = nullptr;
    bool loaded_ = false;
};

} // namespace bagmail
