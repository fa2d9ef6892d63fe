// Fuzz target: the attribute file as the installation writes it and as the
// toolbox's line reader reads it back. The first three bytes of the input
// give the screen and normal colours (a nibble each) and the display (bit 0
// of the third: monochrome); the file the run writes for them reads back as
// one line of its 16 attribute bytes. The rest of the input is a hostile
// attribute file for the line reader: each line it gives is at most 2048
// characters without a line end or a Ctrl-Z, and no more than the file
// holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_pc.h"
#include "fuzz_support.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "installer/run/run_steps.h"
#include "pc/toolbox.h"

using fuzz_support::check;

namespace {

constexpr const char* kAttributeFile = "C:\\K7ATTR.DAT";
constexpr std::size_t kAttributeBytes = 16;
constexpr std::size_t kSettingBytes = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_pc::Machine m(fuzz_pc::Layout{});
    fuzz_support::write_file(m.c() / "K7SVCMSG.ENC", fuzz_pc::message_file());
    m.start_installer();
    pc::Toolbox& box = installer::toolbox();

    if (size >= kSettingBytes) {
        installer::ScreenSettings& screen = installer::screen_settings();
        screen.ScreenBack = data[0] >> 4;
        screen.ScreenFore = data[0] & 15;
        screen.NormalBack = data[1] >> 4;
        screen.NormalFore = data[1] & 15;
        installer::InstallState& state = installer::install_state();
        state.display_type = (data[2] & 1) != 0 ? installer::VideoKind::mono : installer::VideoKind::cga;
        state.program_drive = 'C';
        installer::RunTexts texts;
        texts.attribute_file = installer::GetMessage(msg::kAttributeFile);
        installer::WriteAttributeFile(texts);
        check(box.open_lines(kAttributeFile) == 0, "the attribute file cannot be read");
        const std::optional<std::string> line = box.next_line();
        check(line.has_value() && *line == installer::AttributeText().substr(0, kAttributeBytes) && !box.next_line(),
              "the attribute file does not read back as its one line of attribute bytes");
        box.close_lines();
        data += kSettingBytes;
        size -= kSettingBytes;
    }

    fuzz_support::write_file(m.c() / "K7ATTR.DAT", std::string(reinterpret_cast<const char*>(data), size));
    check(box.open_lines(kAttributeFile) == 0, "a hostile attribute file cannot be opened");
    std::size_t given = 0;
    while (const std::optional<std::string> line = box.next_line()) {
        check(line->size() <= pc::Toolbox::kMaxLine, "a line longer than the line reader's bound");
        check(line->find_first_of(std::string("\n\x1A", 2)) == std::string::npos, "a line holds its line end");
        given += line->size();
        check(given <= size, "the line reader gave more than the file holds");
    }
    box.close_lines();
    m.check_contained();
    return 0;
}
