// Cell reads and writes in video memory, with the retrace wait.
#include "installer/screen/video_cells.h"

#include "pc/machine/machine.h"

namespace installer {

namespace {

constexpr std::uint16_t kColourStatusPort = 0x3DA;
constexpr std::uint8_t kHorizontalRetrace = 0x01;
// Far more status reads than one scan line takes on any adapter.
constexpr int kMaxStatusReads = 4096;

} // namespace

void wait_for_retrace(pc::Pc& pc)
{
    int reads = 0;
    while ((pc.in(kColourStatusPort) & kHorizontalRetrace) != 0 && ++reads < kMaxStatusReads) {
    }
    reads = 0;
    while ((pc.in(kColourStatusPort) & kHorizontalRetrace) == 0 && ++reads < kMaxStatusReads) {
    }
}

std::uint16_t read_cell(pc::Pc& pc, const VideoBuffer& video, pc::FarPtr at)
{
    if (video.snow)
        wait_for_retrace(pc);
    return pc.memory().word(at);
}

void write_cell(pc::Pc& pc, const VideoBuffer& video, pc::FarPtr at, std::uint16_t cell)
{
    if (video.snow)
        wait_for_retrace(pc);
    pc.memory().set_word(at, cell);
}

void write_attribute(pc::Pc& pc, const VideoBuffer& video, pc::FarPtr at, std::uint8_t attribute)
{
    if (video.snow)
        wait_for_retrace(pc);
    pc.memory().set_byte(at.plus(1), attribute);
}

} // namespace installer
