// Fuzz target: any bytes as "drive.cfg" in the installer's current
// directory, read by the configuration check at start: the drive letters,
// colours and settings of line 1 and the language code of line 2, which
// then chooses the message file (the English one under its own name and as
// the language "DE"). Every setting lies in its range afterwards, and a
// text comes from one of the two files whatever the code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_pc.h"
#include "fuzz_support.h"
#include "installer/shared/common_fields.h"
#include "installer/program/program.h"
#include "installer/config/check_config.h"
#include "pc/machine/errors.h"

using fuzz_support::check;

namespace {

bool digit_range(int value, int highest) { return value >= 0 && value <= highest; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_pc::Machine m(fuzz_pc::Layout{});
    fuzz_support::write_file(m.c() / "DRIVE.CFG", std::string(reinterpret_cast<const char*>(data), size));
    fuzz_support::write_file(m.c() / "K7SVCMSG.ENC", fuzz_pc::message_file());
    fuzz_support::write_file(m.c() / "K7SVCMSG.DEC", fuzz_pc::message_file());
    m.start_installer();
    try {
        installer::CheckConfig(0);
        const installer::ScreenSettings& s = installer::screen_settings();
        for (int colour : {s.ScreenBack, s.ScreenFore, s.NormalBack, s.NormalFore, s.ShadowAttr})
            check(digit_range(colour, 15), "a colour outside 0 to 15");
        for (int setting : {s.NoSnowCheck, s.ExplodeBoxes, s.MouseSensitivity, s.MouseMode})
            check(digit_range(setting, 9), "a setting outside 0 to 9");
        installer::CommonData& common = installer::common_data();
        check(digit_range(common.number(installer::field::kBlanker), 30), "a blanker delay outside 0 to 30");
        check(common.text(installer::field::kLanguageCode).size() <= 2, "a language code of more than two characters");
        check(installer::GetMessage(msg::kAcknowledge) == fuzz_pc::message_text(msg::kAcknowledge),
              "the language code led to no message file");
    } catch (const pc::ProgramExit&) {
        check(false, "the configuration check ended the program");
    }
    m.check_contained();
    return 0;
}
