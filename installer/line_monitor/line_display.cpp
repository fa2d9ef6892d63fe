// The display line of the serial line monitor and its escape state.
#include "installer/line_monitor/line_display.h"

namespace installer {

namespace {

constexpr std::uint8_t kBel = 7;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kQuote = 34;
constexpr std::uint8_t kCsi = 155;
constexpr std::uint8_t kFirstPrintable = 32;
// A received CR is shown as this character, so the line ends stay visible.
constexpr char kShownCr = static_cast<char>(176);

} // namespace

void LineDisplay::reset()
{
    line_.assign(kDisplayWidth, ' ');
    escape_ = false;
}

void LineDisplay::clear()
{
    line_.clear();
    escape_ = false;
}

Received LineDisplay::receive(std::uint8_t c)
{
    if (escape_) {
        const bool continues = c == kQuote || c == kEsc || sequence_.find(static_cast<char>(c)) != std::string::npos;
        escape_ = continues;
        return Received::hidden;
    }
    if (c == kEsc || c == kCsi) {
        escape_ = true;
        return Received::hidden;
    }
    if (c == kBel)
        return Received::beep;
    if (c < kFirstPrintable && c != kCr)
        return Received::hidden;
    char shown = kShownCr;
    if (c != kCr)
        shown = c < table_.size() ? table_[c] : static_cast<char>(c);
    if (line_.size() != kDisplayWidth)
        line_.assign(kDisplayWidth, ' ');
    line_.erase(0, 1);
    line_.push_back(shown);
    return Received::shown;
}

bool LineDisplay::ends_with(std::string_view watch) const
{
    return !watch.empty() && std::string_view(line_).ends_with(watch);
}

} // namespace installer
