// Reading the line monitor's table file and watch file.
#include "installer/line_monitor/line_files.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "installer/helpers/file_helpers.h"
#include "installer/program/program.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// The header of the table file: the table's offset in the word at byte 6,
// its length in the word at byte 8.
constexpr std::size_t kOffsetWord = 6;
constexpr std::size_t kLengthWord = 8;
constexpr std::size_t kHeaderBytes = 10;

constexpr std::uint8_t kOpenForReading = 0;

std::size_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::size_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The whole file behind `handle`, or nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_whole(pc::Toolbox& box, std::uint16_t handle)
{
    const auto end = box.seek(handle, 0, pc::Seek::end);
    if (!end.ok() || !box.seek(handle, 0, pc::Seek::start).ok())
        return std::nullopt;
    std::vector<std::uint8_t> bytes(end.value);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const auto r = box.read(handle, std::span(bytes).subspan(got));
        if (!r.ok() || r.value == 0)
            return std::nullopt;
        got += r.value;
    }
    return bytes;
}

void drop_last(std::string& text, char c)
{
    if (!text.empty() && text.back() == c)
        text.pop_back();
}

} // namespace

LineTable ReadLineTable(std::string_view name)
{
    if (CountFiles(name) == 0)
        return {{}, msg::kNoTableFile};
    pc::Toolbox& box = toolbox();
    const auto opened = box.open(dos_name(name), kOpenForReading);
    if (!opened.ok())
        return {{}, msg::kTableNotOpened};
    const auto bytes = read_whole(box, opened.value);
    box.close(opened.value);
    if (!bytes || bytes->size() < kHeaderBytes)
        return {{}, msg::kTableNotRead};
    const std::size_t offset = word_at(*bytes, kOffsetWord);
    const std::size_t length = word_at(*bytes, kLengthWord);
    if (offset > bytes->size() || length > bytes->size() - offset)
        return {{}, msg::kTableNotRead};
    const auto first = bytes->begin() + static_cast<std::ptrdiff_t>(offset);
    return {std::string(first, first + static_cast<std::ptrdiff_t>(length)), std::nullopt};
}

std::optional<std::string> ReadWatchText(std::initializer_list<std::string> names)
{
    for (const std::string& name : names) {
        if (CountFiles(name) != 1)
            continue;
        std::string text = ReadSmallFile(name);
        drop_last(text, '\x1A');
        drop_last(text, '\r');
        drop_last(text, '\n');
        drop_last(text, '\r');
        return text;
    }
    return std::nullopt;
}

} // namespace installer
