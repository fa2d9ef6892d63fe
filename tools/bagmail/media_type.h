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

    MediaType of_file(const std::string& path);

private:
    struct Cookies;
    Cookies* cookies_;
};

} // namespace bagmail
