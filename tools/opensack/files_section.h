// The files section of a bag, line by line: header lines open file
// sections, record lines create the carried files, and data lines are
// decoded into them or, in keep-encoded mode, copied into fragments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bag/codec/decode.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/file_id.h"
#include "bag/runtime/replaced_file.h"
#include "bag/runtime/xlate.h"

namespace opensack {

// 0 decodes every section; 1 keeps every section but the body encoded;
// 2 is mode 1 while it decodes a body section.
enum class DecodeMode { decode_all, keep_encoded, body_in_keep_encoded };

struct FilesSettings {
    std::string out_dir;                       // carried files are written here
    DecodeMode mode = DecodeMode::decode_all;
    int offset = 0;
    std::optional<bag::XlateTable> table;
    bag::CodecPath codec;                      // the kernels that decode
};

class FilesSection {
public:
    explicit FilesSection(FilesSettings settings);

    // Files that a carried file must never replace (the mailbag being read,
    // the envelope file, the log); a section naming one of them, or a name
    // that no host file can have, is handled like one whose file cannot be
    // created.
    void protect(std::string path) { protected_.emplace_back(std::move(path)); }

    // The info file is put in place anew for every bag, so its identity is
    // taken anew: a carried file at its name would forge the info line.
    void protect_info_file(const std::string& path)
    {
        if (info_guard_ == kNoGuard) {
            info_guard_ = protected_.size();
            protected_.emplace_back(path);
        } else {
            protected_[info_guard_] = bag::GuardedFile(path);
        }
    }

    // One line of the files section as read, its line end included. The
    // data line of a section being decoded into its file, most lines of a
    // bag, goes straight to the decoder.
    void handle(std::string_view line)
    {
        if (state_ == State::data && mode_ != DecodeMode::keep_encoded && out_.is_open()) {
            const std::string_view text = bag::line_text(line);
            if (decoder_.feed(text, out_.out()))
                end_decoded_data(text);
            return;
        }
        handle_other(line);
    }

    // Lines as InFile::data_lines_in_place() finds them: those of a section
    // being decoded into its file go straight to the decoder while they are
    // plain data lines. Gives how many were taken; the rest come to handle()
    // one at a time.
    std::size_t handle_data_lines(const unsigned char* lines, std::size_t count)
    {
        if (state_ != State::data || mode_ == DecodeMode::keep_encoded || !out_.is_open())
            return 0;
        return decoder_.feed_plain_lines(lines, count, out_.out());
    }

    // The bag ends. A section still open did not get to its end: what was
    // written of it is dropped, the file that stood at its name is left as
    // it was, and the section is reported. The body mode ends with it.
    void end_bag();

    // True once a carried file was lost: it could not be created or
    // written, a data line of it was damaged, or its section was cut short.
    // A file that stood at its name is then left as it was, except after a
    // damaged line, whose file is written as decoded.
    bool failed() const { return failed_; }

private:
    enum class State { no_section, header_seen, data };

    void handle_other(std::string_view line);
    void on_header(std::string_view line);
    void on_record(std::string_view line);
    void on_data(std::string_view line);
    void end_decoded_data(std::string_view last_line);
    void end_section();
    void cut_section();
    void clear_section();

    FilesSettings settings_;
    DecodeMode mode_;
    State state_ = State::no_section;
    std::string path_;         // the current output path
    std::string record_type_;  // the current record type text
    std::string saved_header_; // keep-encoded mode: header and record line
    bag::ReplacedFile out_;
    bag::SectionDecoder decoder_;
    std::string bytes_;
    std::vector<bag::GuardedFile> protected_;
    static constexpr std::size_t kNoGuard = static_cast<std::size_t>(-1);
    std::size_t info_guard_ = kNoGuard;   // where the info file stands in protected_
    bool failed_ = false;
};

} // namespace opensack
