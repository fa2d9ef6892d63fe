// The services object, its seams, and the current services.
#include "installer/cmnsubs/services.h"

#include <stdexcept>

#include "installer/cmnsubs/fatal_stop.h"
#include "installer/function/text_helpers.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Builds the shared services over one virtual PC and lets free functions reach them through this
// pointer. UseServices sets it and later restores the former value, so scopes nest. GetMessage,
// UpperCase and the other short forms go through current_services, which throws when no scope is
// active.
Services* current = nullptr;

// Message (1,10): the case-pair table of the national upper case.
constexpr int kCasePairsNumber = 10;

} // namespace

// Members are built in the order the class declares them, so blocks_ and case_ exist before
// messages_, which their lambdas use. Neither lambda may run until messages_ is built.
Services::Services(pc::Pc& pc)
    : pc_(pc),
      blocks_([this](int module, int number) { StopWithText(messages_.fetch(module, number)); }),
      files_(pc.dos()),
      case_([this] { return messages_.fetch(1, kCasePairsNumber); }),
      messages_(files_, common_, blocks_, [this](std::string& text) { case_.upper(text); },
                MessageService::Hooks {{}, [] { StopWithoutMessages(); }}),
      toolbox_(std::make_unique<pc::Toolbox>(pc))
{
}

Services::~Services() = default;

void Services::set_message_notice(std::function<void(const std::string&)> notice)
{
    // The hooks are handed over as a set, so the missing-file stop is given again beside the new
    // notice.
    messages_.set_hooks(MessageService::Hooks {std::move(notice), [] { StopWithoutMessages(); }});
}

void Services::set_message_fallback(MessageFileAccess* fallback)
{
    files_.set_fallback(MessageService::kDefaultFile, fallback);
}

// previous_ takes the old pointer before the body overwrites it, so nested objects must end in
// reverse order.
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

pc::Toolbox& toolbox() { return current_services().toolbox(); }

std::string GetMessage(int op, int number, std::string_view insert)
{
    return current_services().messages().fetch(op, number, insert);
}

void SuspendMessages() { current_services().messages().suspend(); }

std::int16_t MessagePoolFill() { return current_services().messages().fill_mark(); }

void UpperCase(std::string& text) { current_services().national_case().upper(text); }

} // namespace installer
