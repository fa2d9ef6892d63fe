// The services object, its seams, and the current services.
#include "installer/cmnsubs/services.h"

#include <stdexcept>

#include "installer/function/file_helpers.h"
#include "installer/function/text_helpers.h"
#include "pc/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

Services* current = nullptr;

// Message (1,10): the case-pair table of the national upper case.
constexpr int kCasePairsNumber = 10;

// The speaker through timer channel 2: load the divisor (square wave, low
// byte first), then open the gate and the speaker data bit of port 61h.
void speaker_on(pc::Pc& pc, std::uint16_t divisor)
{
    pc.out(0x43, 0xB6);
    pc.out(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
    pc.out(0x42, static_cast<std::uint8_t>(divisor >> 8));
    pc.out(0x61, static_cast<std::uint8_t>(pc.in(0x61) | 0x03));
}

void speaker_off(pc::Pc& pc) { pc.out(0x61, static_cast<std::uint8_t>(pc.in(0x61) & 0xFC)); }

} // namespace

Services::Services(pc::Pc& pc)
    : pc_(pc),
      blocks_([this](int module, int number) {
          StopWithText(pc_, toolbox_, messages_.fetch(module, number));
      }),
      files_(pc.dos()),
      case_([this] { return messages_.fetch(1, kCasePairsNumber); }),
      messages_(files_, common_, blocks_, [this](std::string& text) { case_.upper(text); },
                MessageService::Hooks {{}, [this] { StopWithoutMessages(pc_, toolbox_); }})
{
    toolbox_.tone_on = [this](std::uint16_t divisor) { speaker_on(pc_, divisor); };
    toolbox_.tone_off = [this] { speaker_off(pc_); };
    box_ = std::make_unique<pc::Toolbox>(pc_);
    toolbox_.clock_off = [this] { box_->clock_off(); };
}

Services::~Services() = default;

void Services::set_message_notice(std::function<void(const std::string&)> notice)
{
    messages_.set_hooks(MessageService::Hooks {std::move(notice), [this] { StopWithoutMessages(pc_, toolbox_); }});
}

UseServices::UseServices(Services& services) : previous_(current) { current = &services; }

UseServices::~UseServices() { current = previous_; }

Services& current_services()
{
    if (current == nullptr)
        throw std::logic_error("the installer's services are used before they were set up");
    return *current;
}

CommonData& common_data() { return current_services().common(); }

BlockStore& block_store() { return current_services().blocks(); }

ScreenSettings& screen_settings() { return current_services().screen(); }

pc::Toolbox& toolbox() { return current_services().box(); }

std::string GetMessage(int op, int number, std::string_view insert)
{
    return current_services().messages().fetch(op, number, insert);
}

void SuspendMessages() { current_services().messages().suspend(); }

std::int16_t MessagePoolFill() { return current_services().messages().fill_mark(); }

void UpperCase(std::string& text) { current_services().national_case().upper(text); }

int CountFiles(std::string_view pattern) { return CountFiles(current_services().pc().dos(), pattern); }

std::uint32_t FileSize(std::string_view name) { return FileSize(current_services().pc().dos(), name); }

std::string ReadSmallFile(std::string_view name) { return ReadSmallFile(current_services().pc().dos(), name); }

} // namespace installer
