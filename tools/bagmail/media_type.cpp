// libmagic behind a small class: one cookie, loaded once with the system's
// database (some megabytes), asked for the type and then the character set. A file that the
// database cannot tell (or a database that is missing) is sent as
// application/octet-stream, which every mail program can save.
#include "tools/bagmail/media_type.h"

#include <cctype>

#include <magic.h>

#include "bag/runtime/dos_file.h"

namespace bagmail {

namespace {

constexpr std::size_t kHead = std::size_t{1} << 18;

magic_t open_cookie(int flags)
{
    magic_t cookie = magic_open(flags | MAGIC_ERROR);
    if (cookie && magic_load(cookie, nullptr) != 0) {
        magic_close(cookie);
        return nullptr;
    }
    return cookie;
}

// A media type as libmagic gives it is type "/" subtype of token characters.
bool looks_like_type(const std::string& text)
{
    const auto slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size())
        return false;
    for (char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '+' || c == '.'))
            return false;
    }
    return true;
}

} // namespace

MediaTypes::~MediaTypes()
{
    if (cookie_)
        magic_close(cookie_);
}

MediaType MediaTypes::of_file(const std::string& path, bool text_file)
{
    // The type is told from the first 256 KiB, which a buffer holds (a text
    // file's closing Ctrl-Z left out): libmagic's look at a text takes some
    // times the bytes it is given.
    std::string head(kHead, '\0');
    bag::InFile in(path, bag::Mode::binary);
    head.resize(in.read(head.data(), head.size()));
    if (text_file && in.at_end() && !head.empty() && head.back() == bag::kCtrlZ)
        head.pop_back();
    if (!loaded_) {
        cookie_ = open_cookie(MAGIC_MIME_TYPE);
        loaded_ = true;
    }
    magic_t cookie = cookie_;
    const auto look = [&](int flags) -> std::string {
        if (!cookie || head.empty() || magic_setflags(cookie, flags | MAGIC_ERROR) != 0)
            return "";
        const char* said = magic_buffer(cookie, head.data(), head.size());
        return said ? said : "";
    };
    MediaType result {"application/octet-stream", ""};
    const std::string type = look(MAGIC_MIME_TYPE);
    if (looks_like_type(type))
        result.type = type;
    // An empty file is told as "application/x-empty"; it is no type a mail
    // program knows.
    if (result.type == "application/x-empty" || result.type == "inode/x-empty")
        result.type = "application/octet-stream";
    if (result.type.starts_with("text/")) {
        const std::string e = look(MAGIC_MIME_ENCODING);
        result.charset = e == "us-ascii" ? "us-ascii" : e == "utf-8" ? "utf-8" : "IBM437";
    }
    return result;
}

} // namespace bagmail
