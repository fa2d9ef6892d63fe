// The states of a bag for export: info line, envelope section, files
// section with its sections decoded into the work folder.
#include "tools/bagmail/bag_reader.h"

#include <algorithm>
#include <memory>
#include <unistd.h>

#include <glib.h>

#include "bag/runtime/console.h"
#include "bag/runtime/envelope.h"
#include "bag/codec/groups.h"
#include "bag/runtime/path.h"
#include "bag/runtime/stop_signals.h"
#include "tools/bagmail/shown_text.h"

namespace bagmail {

namespace {

// The most sections that one bag may have: the entries of a bag hold at
// most 9999 characters, so a well-formed bag has far fewer.
constexpr std::size_t kMaxSections = 10000;

// Hashes the file piece by piece and counts the same bytes into size, so digest and size describe
// one reading. An empty file gives size 0 and the digest of no data.
std::string hex_digest_of_file(const std::string& path, std::int64_t& size)
{
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256),
                                                               &g_checksum_free);
    bag::InFile in(path, bag::Mode::binary);
    size = 0;
    const unsigned char* data = nullptr;
    while (std::size_t n = in.read_in_place(data, bag::kReadSize)) {
        g_checksum_update(sum.get(), data, static_cast<gssize>(n));
        size += static_cast<std::int64_t>(n);
    }
    // The text belongs to the checksum, so it is copied into the returned string before sum is
    // freed. Asking for it also closes the checksum to further updates.
    return g_checksum_get_string(sum.get());
}

} // namespace

BagReader::BagReader(bag::InFile& in, const WorkDir& work, int offset, bag::CodecPath codec)
    : in_(in), work_(work), decoder_(offset, std::nullopt, codec)
{
}

void BagReader::report(const std::string& text)
{
    if (!bag::stop_requested())
        bag::say(text);
    // Set even when a requested stop keeps the message back.
    damaged_ = true;
}

// Reads one bag per call: info line, envelope, then files. A damaged bag still gives true, with
// whatever could be read in out; false means that there is no further bag or that a stop was
// requested, and then out may be half filled.
bool BagReader::next(ReadBag& out)
{
    // A set pending_start_ means that the previous bag broke off at this bag's start marker, which
    // is already read. Searching again would skip the whole bag.
    if (!pending_start_ && !bag::skip_to_marker(in_, bag::kStartOfBag))
        return false;
    pending_start_ = false;
    out = ReadBag {};
    out.number = ++bags_;
    std::string line;
    bag::read_info_line(in_, line);
    out.info = std::string(bag::line_text(line));
    const Reached envelopes = read_envelopes(out);
    // Without a complete envelope section the files are not looked for, and its own message is the
    // only one.
    if (envelopes == Reached::part_end) {
        if (read_files(out) != Reached::part_end)
            report("Didn't find <END OF BAG>\n");
    }
    return !bag::stop_requested();
}

BagReader::Reached BagReader::read_envelopes(ReadBag& out)
{
    std::string line;
    bool started = false;
    while (!started && in_.read_line(line, bag::kMarkerLineLimit)) {
        if (bag::line_is(line, bag::kStartOfBag)) {
            report("Didn't find <START OF FILES>\n");
            pending_start_ = true;
            return Reached::next_bag;
        }
        // The marker counts only with its line end, so a bag cut right after it is reported as
        // having no envelopes.
        started = line.back() == '\n' && bag::line_is(line, bag::kStartOfEnvelopes);
    }
    if (!started) {
        report("Didn't find <START OF ENVELOPES>\n");
        return Reached::end_of_file;
    }
    out.envelope_path = work_.file("envelope-" + std::to_string(out.number));
    bag::OutFile lines(out.envelope_path, bag::Mode::binary, bag::Disposition::truncate);
    // Lines come in pieces of the readers' length, as opensack reads them:
    // only a piece that begins a line can be a marker, and a line is kept
    // whole, so text inside a long line (which packsack writes whole) can
    // neither end the section nor become a line of its own. What passes
    // kMaxKeptLine is left out and reported.
    bool line_start = true;
    std::size_t kept = 0;
    std::size_t number = 0;
    for (;;) {
        if (!in_.read_line(line, bag::kEnvelopeLineLimit)) {
            report("Didn't find <START OF FILES>\n");
            lines.close();
            return Reached::end_of_file;
        }
        if (line_start) {
            if (bag::line_is(line, bag::kStartOfFiles))
                break;
            if (bag::line_is(line, bag::kStartOfBag)) {
                report("Didn't find <START OF FILES>\n");
                pending_start_ = true;
                lines.close();
                return Reached::next_bag;
            }
            kept = 0;
            ++number;
        }
        std::string_view text = bag::line_text(line);
        // Example: with 10 characters left, a piece of 30 writes 10 and sets kept one above the
        // limit. Later pieces of that line then write nothing and report nothing, and min() keeps
        // the subtraction from wrapping below zero.
        if (kept + text.size() > kMaxKeptLine) {
            if (kept <= kMaxKeptLine)
                report("Envelope line " + std::to_string(number) + " of bag " + std::to_string(out.number) +
                       " is longer than " + std::to_string(kMaxKeptLine) + " characters; the rest of it is left out\n");
            text = text.substr(0, kMaxKeptLine - std::min(kept, kMaxKeptLine));
            kept = kMaxKeptLine + 1;
        } else {
            kept += text.size();
        }
        lines.write(text);
        line_start = line.ends_with('\n');
        // The line end is written only after the last piece, which joins the pieces into one line
        // again.
        if (line_start)
            lines.put('\n');
    }
    // Failed writes show up here, so the result of close() decides whether the envelope can be
    // used.
    if (!lines.close()) {
        report("Failed to write file: " + out.envelope_path + " (" + bag::error_text(lines.error()) + ")\n");
        return Reached::end_of_file;
    }
    return Reached::part_end;
}

BagReader::Reached BagReader::read_files(ReadBag& out)
{
    std::string spare;
    std::string_view line;
    Reached reached = Reached::end_of_file;
    for (;;) {
        if (bag::stop_requested())
            break;
        // The quick way for long data: the decoder takes as many plain lines as it can straight
        // from the reader, and exactly those are skipped. When it takes none, the next line goes
        // the slow way below, which handles markers and the end of the data.
        if (state_ == State::data && out_.is_open()) {
            const unsigned char* lines = nullptr;
            const std::size_t found = in_.data_lines_in_place(lines);
            const std::size_t taken = found > 0 ? decoder_.feed_plain_lines(lines, found, out_) : 0;
            in_.skip_data_lines(taken);
            if (taken > 0)
                continue;
        }
        if (!in_.read_line(line, spare, bag::kEnvelopeLineLimit))
            break;
        // Bag markers are tested before on_line() sees the line, so they end the bag in any state.
        if (bag::line_is(line, bag::kEndOfBag)) {
            reached = Reached::part_end;
            break;
        }
        if (bag::line_is(line, bag::kStartOfBag)) {
            pending_start_ = true;
            reached = Reached::next_bag;
            break;
        }
        on_line(line, out);
    }
    // Data still open here never reached its end, whether through a marker, the end of the file or
    // a stop.
    if (state_ == State::data)
        end_section(false, out);
    // Needed for a bag that ends between a section's header and its record line, so that the next
    // bag does not begin in the header state.
    state_ = State::none;
    return reached;
}

// A header line leads from none to header, a record line on to data, and the decoder's end of data
// back to none. In the first two states, lines that do not fit are passed over.
void BagReader::on_line(std::string_view line, ReadBag& out)
{
    const std::string_view text = bag::line_text(line);
    switch (state_) {
    case State::none:
        if (text.starts_with(bag::kHeaderPrefix)) {
            section_ = Section {};
            // Drops the first and last characters, so "<FILE/BIN:data.bin>" hands
            // "FILE/BIN:data.bin" to path_tail.
            section_.name = bag::path_tail(text.substr(1, text.size() - 2));
            state_ = State::header;
        }
        return;
    case State::header:
        if (text.starts_with(bag::kRecordPrefix)) {
            const std::size_t start = bag::kRecordPrefix.size();
            // The last character is dropped from the type. A line that is only the prefix gives an
            // empty type, and the test keeps the length from wrapping below zero.
            section_.record_type = text.size() > start ? text.substr(start, text.size() - start - 1) : "";
            open_section(out);
        }
        return;
    case State::data:
        break;
    }
    bool ended;
    // A section without an output file is still decoded, because only the decoder can tell where
    // its data ends. Its bytes are thrown away line by line.
    if (out_.is_open()) {
        ended = decoder_.feed(text, out_);
    } else {
        ended = decoder_.feed(text, scratch_);
        scratch_.clear();
    }
    if (!ended)
        return;
    // An empty line ends the data well; a line that holds part of a group
    // and no tail is what a bag cut inside a line leaves.
    const bool has_tail = std::any_of(text.begin(), text.end(),
                                      [](char c) { return bag::is_tail(static_cast<unsigned char>(c)); });
    end_section(text.empty() || has_tail, out);
}

void BagReader::open_section(ReadBag& out)
{
    // Set before any return, so the lines of a section that gets no file are still read as data
    // and not taken for headers.
    state_ = State::data;
    decoder_.start(section_.record_type);
    if (out.sections.size() >= kMaxSections) {
        if (out.sections.size() == kMaxSections)
            report("Too many files in bag " + std::to_string(out.number) + "; those after the " +
                   std::to_string(kMaxSections) + "th are not exported\n");
        return;
    }
    // The work file is named by a running count over all bags, so equal section names do not
    // collide and a name from the bag never becomes a path.
    section_.path = work_.file("file-" + std::to_string(++files_));
    if (!out_.open(section_.path, bag::Mode::binary, bag::Disposition::truncate))
        report("Failed to open file: " + section_.path + " (" + bag::error_text(out_.error()) + ")\n");
}

void BagReader::end_section(bool whole, ReadBag& out)
{
    state_ = State::none;
    if (!out_.is_open())
        return;
    // Must come before close(), since the decoder is still given the open output.
    if (!whole)
        decoder_.cut_short(out_);
    const bool written = out_.close();
    if (!written) {
        report("Failed to write file: " + section_.path + " (" + bag::error_text(out_.error()) + ")\n");
    } else if (!whole) {
        report("File cut short, not exported: " + shown(section_.name) + " (bag " + std::to_string(out.number) + ")\n");
    } else {
        if (decoder_.malformed())
            report("Damaged data line in file: " + shown(section_.name) + " (bag " + std::to_string(out.number) +
                   "); exported as decoded\n");
        // Only after close() are all the bytes in the file to be hashed.
        section_.digest = hex_digest_of_file(section_.path, section_.size);
        // The section now stands for its file in the work folder, so this branch returns before
        // the unlink that removes failed and cut ones. section_ is set afresh at the next header.
        out.sections.push_back(std::move(section_));
        return;
    }
    ::unlink(section_.path.c_str());
}

} // namespace bagmail
