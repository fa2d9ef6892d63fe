// The media type of a carried file, told from its content by libmagic.
#pragma once

#include <string>

namespace bagmail {

struct MediaType {
    std::string type;      // "application/pdf"; application/octet-stream when unknown
    std::string charset;   // for text: us-ascii, utf-8, or IBM437 for other 8-bit text
};

class MediaTypes {
public:
    MediaTypes();
    ~MediaTypes();
    MediaTypes(const MediaTypes&) = delete;
    MediaTypes& operator=(const MediaTypes&) = delete;

    // `text_file`: the file is DOS text (a section of record type 1), whose
    // closing Ctrl-Z is no part of its content.
    MediaType of_file(const std::string& path, bool text_file);

private:
    struct Cookies;
    Cookies* cookies_;
};

} // namespace bagmail
