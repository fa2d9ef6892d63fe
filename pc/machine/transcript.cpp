// Line-at-a-time transcript file.
#include "pc/machine/transcript.h"

namespace pc {

Transcript::~Transcript()
{
    if (file_)
        std::fclose(file_);
}

bool Transcript::open(const std::filesystem::path& path)
{
    if (file_)
        std::fclose(file_);
    // On failure this leaves file_ null, so the destructor does not close the old file a second
    // time.
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void Transcript::line(std::string_view text)
{
    // Kept even while no file is open, so lines() does not depend on open().
    lines_.emplace_back(text);
    if (file_) {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
}

} // namespace pc
