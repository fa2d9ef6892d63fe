// The states of a files section: no section, header seen, data. Lines
// outside a section's data pass through the translation table before they
// are tested; data lines are decoded, or copied as read.
#include "tools/opensack/files_section.h"

#include <algorithm>
#include <cerrno>

#include "bag/codec/groups.h"
#include "bag/runtime/console.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/path.h"

namespace opensack {

namespace {

std::string translated(std::string_view line, const std::optional<bag::XlateTable>& table)
{
    std::string copy(line);
    bag::xlate_apply(table, copy);
    return copy;
}

// Keep-encoded mode copies data lines without decoding them. Data lines are
// runs of four-character groups, so only the line that carries the tail
// character has a length that is not a multiple of four; DEL counts as a
// tail as it does for the decoder, so that a foreign section ending in DEL
// cannot swallow the next one.
bool ends_copied_data(std::string_view text)
{
    return text.size() % bag::kGroupChars != 0 &&
           bag::is_tail(static_cast<unsigned char>(text.back()));
}

} // namespace

FilesSection::FilesSection(FilesSettings settings)
    : settings_(std::move(settings)), mode_(settings_.mode),
      decoder_(settings_.offset, settings_.table, settings_.codec)
{
}

void FilesSection::handle_other(std::string_view line)
{
    switch (state_) {
    case State::no_section:
        on_header(line);
        break;
    case State::header_seen:
        on_record(line);
        break;
    case State::data:
        on_data(line);
        break;
    }
}

void FilesSection::on_header(std::string_view line)
{
    const std::string t = translated(line, settings_.table);
    if (!t.starts_with(bag::kHeaderPrefix))
        return;
    // The name is the path tail of the line without its "<" and without
    // its last character (">") before the line end.
    const std::string_view text = bag::line_text(t);
    path_ = settings_.out_dir + bag::path_tail(text.substr(1, text.size() - 2));
    if (mode_ == DecodeMode::keep_encoded && t.starts_with("<FILE/BOD"))
        mode_ = DecodeMode::body_in_keep_encoded;
    if (mode_ == DecodeMode::keep_encoded)
        saved_header_ = t;
    state_ = State::header_seen;
}

void FilesSection::on_record(std::string_view line)
{
    const std::string t = translated(line, settings_.table);
    if (!t.starts_with(bag::kRecordPrefix))
        return;
    const bool keep = mode_ == DecodeMode::keep_encoded;
    if (keep) {
        record_type_ = "TYPE1";
        saved_header_ += t;
    } else {
        // The text after "<RECORD=" without the line's last character.
        const std::string_view text = bag::line_text(t);
        const std::size_t start = bag::kRecordPrefix.size();
        record_type_ = text.size() > start ? text.substr(start, text.size() - start - 1) : "";
    }
    state_ = State::data;
    decoder_.start(record_type_);
    // A file under a temporary name would be deleted by a later run as the
    // leftover of a killed one.
    const bool carried_name = bag::is_carried_name(std::string_view(path_).substr(settings_.out_dir.size()));
    if (!carried_name || !out_.open(path_, keep ? bag::Mode::text : bag::Mode::binary, protected_)) {
        bag::say("Failed to open file: " + bag::shown(path_) + "\n");
        bag::explain(path_, !carried_name ? "named like a temporary file, which a later run would delete"
                            : out_.fault() == bag::NameFault::none && out_.error() == EPERM
                                ? "is the mailbag, the envelope file, the log or uxed.txt of this run"
                                : out_.reason());
        failed_ = true;
        return;
    }
    if (keep)
        out_.out().write(saved_header_);
}

void FilesSection::on_data(std::string_view line)
{
    if (mode_ == DecodeMode::keep_encoded) {
        if (out_.is_open())
            out_.out().write(line);
        if (ends_copied_data(bag::line_text(line)))
            end_section();
        return;
    }
    // The bytes go straight into the carried file's buffer; without a file
    // the data are decoded all the same, to find where they end.
    const std::string_view text = bag::line_text(line);
    bool ended;
    if (out_.is_open()) {
        ended = decoder_.feed(text, out_.out());
    } else {
        ended = decoder_.feed(text, bytes_);
        bytes_.clear();
    }
    if (ended)
        end_decoded_data(text);
}

// Decoded data end with the line that carries the tail character or with a
// line that stands for no bytes. An empty line is such an end; a line that
// holds only part of a group and no tail is what a bag cut inside a line
// leaves, so the section counts as cut short.
void FilesSection::end_decoded_data(std::string_view last_line)
{
    const bool has_tail = std::any_of(last_line.begin(), last_line.end(),
                                      [](char c) { return bag::is_tail(static_cast<unsigned char>(c)); });
    if (last_line.empty() || has_tail)
        end_section();
    else
        cut_section();
}

void FilesSection::end_section()
{
    if (out_.is_open() && !out_.commit()) {
        bag::say("Failed to write file: " + bag::shown(path_) + " (" + bag::error_text(out_.error()) + ")\n");
        bag::explain(path_, bag::error_text(out_.error()));
        failed_ = true;
    }
    if (state_ == State::data && decoder_.malformed()) {
        bag::say("Damaged data line in file: " + bag::shown(path_) + "\n");
        bag::explain(path_, "a data line of its section is damaged; the file is written as decoded");
        failed_ = true;
    }
    clear_section();
}

void FilesSection::clear_section()
{
    path_.clear();
    record_type_.clear();
    state_ = State::no_section;
    if (mode_ == DecodeMode::body_in_keep_encoded)
        mode_ = DecodeMode::keep_encoded;
}

void FilesSection::cut_section()
{
    out_.discard();
    bag::say("File cut short, not written: " + bag::shown(path_) + "\n");
    bag::explain(path_, "its section ends before its last data line");
    failed_ = true;
    clear_section();
}

void FilesSection::end_bag()
{
    if (state_ == State::data)
        cut_section();
    else
        clear_section();
}

} // namespace opensack
