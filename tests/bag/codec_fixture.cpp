// The real codec on strings, through a scratch directory for the files.
#include "codec_fixture.h"

#include <memory>

#include "bag/codec/decode.h"
#include "bag/codec/encode.h"
#include "bag/runtime/dos_file.h"
#include "test_support.h"

namespace codec_fixture {

namespace {

testing_support::TempDir& scratch()
{
    // Made on first use and shared by later calls, so each encode overwrites the two files of the
    // one before.
    static auto dir = std::make_unique<testing_support::TempDir>();
    return *dir;
}

} // namespace

bag::CodecPath tested_path()
{
    // The environment is read once; a change to it after the first call has no effect here.
    static const bag::CodecPath path = bag::codec_path_from_environment();
    return path;
}

std::string encode(const std::string& bytes, int record_type, int offset,
                   const std::optional<bag::XlateTable>& table, bag::CodecPath path)
{
    const std::string in_path = scratch() / "carried";
    const std::string bag_path = scratch() / "bag";
    testing_support::write_file(in_path, bytes);
    {
        // Only type 1 is read in text mode; the other types need their bytes unchanged.
        bag::InFile in(in_path, record_type == 1 ? bag::Mode::text : bag::Mode::binary);
        bag::OutFile out(bag_path, bag::Mode::text, bag::Disposition::truncate);
        bag::encode_file(out, in, record_type, offset, table, path);
        // The bag must be closed before it is read back below, or bytes still buffered could be
        // missing.
        out.close();
    }
    return testing_support::read_file(bag_path);
}

std::string decode(const std::vector<std::string>& lines, std::string_view record_type,
                   int offset, const std::optional<bag::XlateTable>& table, bag::CodecPath path)
{
    bag::SectionDecoder decoder(offset, table, path);
    decoder.start(record_type);
    std::string out;
    for (const std::string& line : lines) {
        // A true result means the data has ended: later lines are ignored and cut_short must not
        // run.
        if (decoder.feed(line, out))
            return out;
    }
    decoder.cut_short(out);
    return out;
}

bag::XlateTable table_with(std::initializer_list<std::pair<unsigned char, unsigned char>> changes)
{
    bag::XlateTable table;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b)
        table.map[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    // Changes go over the identity map in order, so the last pair for a byte wins.
    for (auto [from, to] : changes)
        table.map[from] = to;
    return table;
}

} // namespace codec_fixture
