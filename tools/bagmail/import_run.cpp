// The import run. Everything is staged first in a work folder inside the
// list's folder: each part decoded into a file, the body converted into
// DOS text, the envelope lines into the list. Only when every message has
// been converted and every limit of a bag holds are the files renamed to
// their names (never over a file that exists) and the list put in place;
// otherwise nothing at all is written.
#include "tools/bagmail/import_run.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/host_path.h"
#include "bag/runtime/input_kind.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/path.h"
#include "bag/runtime/stop_signals.h"
#include "bag/runtime/temp_files.h"
#include "tools/bagmail/attachment_names.h"
#include "tools/bagmail/envelope_headers.h"
#include "tools/bagmail/header_text.h"
#include "tools/bagmail/input_guard.h"
#include "tools/bagmail/mail_reader.h"
#include "tools/bagmail/mail_text.h"
#include "tools/bagmail/shown_text.h"
#include "tools/bagmail/work_dir.h"

namespace bagmail {

namespace {

// The limits of a bag that an envelope list must keep.
constexpr std::size_t kMaxLine = bag::kEnvelopeLineLimit;   // an envelope line
constexpr std::size_t kMaxEntry = 89;                       // an entry
constexpr std::size_t kMaxEntries = 9999;                   // the entries, each with one more

constexpr std::string_view kBodyName = "BODY.TXT";

std::string digest_of(const std::string& path)
{
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256),
                                                               &g_checksum_free);
    bag::InFile in(path, bag::Mode::binary);
    const unsigned char* data = nullptr;
    while (std::size_t n = in.read_in_place(data, bag::kReadSize))
        g_checksum_update(sum.get(), data, static_cast<gssize>(n));
    return g_checksum_get_string(sum.get());
}

// "1 character", "2 characters".
std::string count_of(std::size_t n, std::string_view thing)
{
    return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// A line end would split a line of the list, a Ctrl-Z end the list for
// every reader: each becomes a blank. Every other control character is
// text of the line (a lone CR too, which a DOS text read keeps), as a
// mailbag's envelope lines may hold them.
std::size_t blank_line_breakers(std::string& text)
{
    std::size_t n = 0;
    for (char& c : text) {
        if (c == '\n' || c == static_cast<char>(bag::kCtrlZ)) {
            c = ' ';
            ++n;
        }
    }
    return n;
}

// An entry of a line that an export kept (a line holding "*" holds more
// than one, as packsack splits it), and the part of the message it stands
// for.
constexpr int kNoPart = -2;
constexpr int kBodyPart = -1;
struct Piece {
    std::string text;
    int part = kNoPart;
};

// A line of a message being converted.
struct Line {
    std::string text;            // PC bytes
    bool kept_entry = false;     // an entry line that an export kept
    std::vector<Piece> pieces;   // its entries, empty ones included
};

// The entry with its file's name (its path tail) made `name`.
std::string renamed(const std::string& entry, const std::string& name)
{
    const std::string tail = bag::path_tail(entry);
    if (entry.ends_with(tail))
        return entry.substr(0, entry.size() - tail.size()) + name;
    return tail == name ? entry : entry.substr(0, entry.find(':')) + ":" + name;
}

// A file that the import puts in the list's folder.
struct Placed {
    std::string staged;
    std::string name;
};

class Importer {
public:
    explicit Importer(const ImportSettings& settings)
        : settings_(settings), dir_(bag::command_path_dir(settings.list)), names_(dir_)
    {
    }
    int run();

private:
    bool read_file(const std::string& path);
    bool convert(GMimeMessage* message, const std::string& label, bool from_mbox);
    std::vector<Line> header_lines(GMimeMessage* message, const std::string& label, std::size_t& transliterated);
    std::string place(const std::string& staged, std::string name, const std::string& label,
                      const std::string& original);
    bool check_entry(const std::string& entry, const std::string& label);
    // After a termination signal the reads fail on purpose: the signal's
    // own message tells the run's end.
    void error(const std::string& text)
    {
        if (!bag::stop_requested())
            bag::say(text);
        failed_ = true;
    }
    bool commit();
    int stopped();

    const ImportSettings& settings_;
    std::string dir_;
    NameBook names_;
    WorkDir work_;
    bag::OutFile list_;
    std::vector<Placed> placed_;
    std::map<std::string, std::string> digests_;   // name -> digest, for the files placed
    std::size_t entries_ = 0;
    int staged_ = 0;
    bool failed_ = false;
};

int Importer::stopped()
{
    list_.close();
    bag::remove_own_temp_files();
    bag::say(bag::kStoppedMessage);
    return bag::kStoppedStatus;
}

int Importer::run()
{
    const std::string& list = settings_.list;
    struct stat st {};
    if (!bag::is_host_path(list) || bag::path_tail(list).empty()) {
        bag::say("Not a name for an envelope list: " + shown_utf8(list) + "\n");
        return 1;
    }
    if (::lstat(list.c_str(), &st) == 0) {
        bag::say("The envelope list " + shown_utf8(list) + " exists already; give the name of a new one\n");
        return 1;
    }
    if (!work_.make(dir_.empty() ? "." : dir_)) {
        bag::say("Failed to make a work folder in the list's folder " + shown_utf8(dir_.empty() ? "." : dir_) + " (" +
                 bag::error_text(work_.error()) + ")\n");
        return 1;
    }
    // The list itself and packsack's log live in the folder too.
    names_.take(bag::path_tail(list));
    names_.take("PACKSACK.LOG");
    if (!list_.open(work_.file("list"), bag::Mode::binary, bag::Disposition::create_new)) {
        bag::say("Failed to write file: " + shown_utf8(work_.file("list")) + "\n");
        return 1;
    }
    for (const std::string& path : settings_.messages) {
        if (!read_file(path))
            failed_ = true;
        if (bag::stop_requested())
            return stopped();
    }
    if (entries_ > kMaxEntries)
        error("The entries of the list come to " + std::to_string(entries_) + " characters, more than the " +
              std::to_string(kMaxEntries) + " of one bag; import fewer messages at once\n");
    if (!list_.close()) {
        error("Failed to write file: " + work_.file("list") + " (" + bag::error_text(list_.error()) + ")\n");
    }
    if (failed_) {
        bag::say("Nothing was written.\n");
        return 1;
    }
    if (bag::stop_requested())
        return stopped();
    return commit() ? 0 : 1;
}

bool Importer::read_file(const std::string& path)
{
    const std::string shown_path = shown_utf8(path);
    // A message file is read twice, by the first pass and by the parser,
    // so it must be a regular file.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error(shown_path + ": not imported: not a regular file\n");
        return false;
    }
    MailFile file;
    std::string why;
    if (!file.open(path, why)) {
        error(bag::not_valid_input(shown_path));
        return false;
    }
    std::size_t nul_lines = 0;
    why = check_input_bounds(path, file.is_mbox(), {}, &nul_lines);
    if (!why.empty()) {
        error(shown_path + ": not imported: " + why + "\n");
        return false;
    }
    if (nul_lines > 0)
        bag::say(shown_path + ": " + count_of(nul_lines, "header line") + (nul_lines == 1 ? " holds" : " hold") +
                 " a NUL character, where the mail library ends the header; the rest of it is lost\n");
    int count = 0;
    while (GPtr<GMimeMessage> message = file.next()) {
        ++count;
        const std::string label = file.is_mbox() ? shown_path + " (message " + std::to_string(count) + ")" : shown_path;
        if (file.cut_short()) {
            error(label + (holds_multipart(message.get()) ? ": cut short (a multipart ends before its closing boundary)\n"
                                                          : ": cut short (the file ends inside the message's headers)\n"));
            continue;
        }
        if (!convert(message.get(), label, file.is_mbox()))
            failed_ = true;
        if (bag::stop_requested())
            return false;
    }
    if (count == 0) {
        error(shown_path + ": not a mail message (no header lines where it begins)\n");
        return false;
    }
    return true;
}

std::vector<Line> Importer::header_lines(GMimeMessage* message, const std::string& label,
                                         std::size_t& transliterated)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    const int count = g_mime_header_list_get_count(headers);
    // The headers that an export added itself are not envelope lines.
    std::set<std::string> added;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(h), std::string(kAddedHeader).c_str()) != 0)
            continue;
        const std::string value = header_value_text(g_mime_header_get_raw_value(h));
        gchar** names = g_strsplit(value.c_str(), ",", -1);
        for (gchar** n = names; *n; ++n) {
            gchar* name = g_ascii_strdown(g_strstrip(*n), -1);
            added.insert(name);
            g_free(name);
        }
        g_strfreev(names);
    }
    std::vector<Line> lines;
    std::size_t controls = 0;
    std::size_t markers = 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
        const char* raw_name = g_mime_header_get_raw_name(h);
        const std::string name = raw_name ? raw_name : g_mime_header_get_name(h);
        gchar* lower = g_ascii_strdown(name.c_str(), -1);
        const bool skip = added.erase(lower) > 0;
        g_free(lower);
        if (skip)
            continue;
        const char* raw = g_mime_header_get_raw_value(h);
        std::optional<std::string> text = line_for_header(name, header_value_text(raw ? raw : ""));
        if (!text)
            continue;
        controls += blank_line_breakers(*text);
        Line line;
        line.text = utf8_to_pc(*text, transliterated);
        const bool kept = g_ascii_strcasecmp(name.c_str(), std::string(kLineHeader).c_str()) == 0;
        // A marker among the lines would end a part of the bag for every
        // reader, and packsack refuses the whole list for it.
        if (bag::is_bag_marker(line.text)) {
            ++markers;
            continue;
        }
        if (bag::is_entry(line.text) && !kept) {
            bag::say(label + ": the header " + shown_utf8(name) + " would read as an entry; left out\n");
            continue;
        }
        if (line.text.size() > kMaxLine) {
            if (is_office_header(name)) {
                error(label + ": the " + shown_utf8(name) + " header makes an envelope line of " +
                      std::to_string(line.text.size()) + " characters, more than the " + std::to_string(kMaxLine) +
                      " a bag takes\n");
            } else {
                bag::say(label + ": the header " + shown(line.text.substr(0, 40)) + "... is longer than an envelope line (" +
                         std::to_string(line.text.size()) + " characters); left out\n");
            }
            continue;
        }
        line.kept_entry = kept && bag::is_entry(line.text);
        if (line.kept_entry) {
            bag::EntryList entries;
            entries.add(line.text);
            while (!entries.empty())
                line.pieces.push_back({entries.take()});
        }
        lines.push_back(std::move(line));
    }
    if (controls > 0)
        bag::say(label + ": " + count_of(controls, "character") + " in its headers that would end a line or the list " +
                 (controls == 1 ? "(a line end, Ctrl-Z) was made a blank\n" : "(line ends, Ctrl-Z) were made blanks\n"));
    if (markers > 0)
        bag::say(label + ": " + count_of(markers, "line") +
                 (markers == 1 ? " that is a bag marker (such as <END OF BAG>) was left out\n"
                               : " that are bag markers (such as <END OF BAG>) were left out\n"));
    return lines;
}

// Puts a staged file under a free form of `name`, or gives the name of a
// file of this import with the same content; empty on failure.
std::string Importer::place(const std::string& staged, std::string name, const std::string& label,
                            const std::string& original)
{
    const std::string digest = digest_of(staged);
    const auto same = digests_.find(name);
    if (same != digests_.end() && same->second == digest) {
        ::unlink(staged.c_str());
        return name;
    }
    const std::string free = names_.free_form(name);
    if (free != name)
        bag::say(label + ": " + (original.empty() ? name : shown_utf8(original)) + " is carried as " + free + " (" + name +
                 " is taken)\n");
    names_.take(free);
    digests_[free] = digest;
    placed_.push_back({staged, free});
    return free;
}

bool Importer::check_entry(const std::string& entry, const std::string& label)
{
    entries_ += entry.size() + 1;
    if (entry.size() <= kMaxEntry)
        return true;
    error(label + ": the entry " + shown(entry) + " is longer than the " + std::to_string(kMaxEntry) +
          " characters a bag takes\n");
    return false;
}

bool Importer::convert(GMimeMessage* message, const std::string& label, bool from_mbox)
{
    std::size_t transliterated = 0;
    std::vector<Line> lines = header_lines(message, label, transliterated);
    const MailParts parts = parts_of(message);
    if (parts.left_out > 0)
        bag::say(label + ": " + count_of(parts.left_out, "other form") + " of the body (such as HTML) left out\n");

    // The entries that an export kept: the body's (the first body entry,
    // else the first text entry) and one per attachment, by name. A part
    // of an entry line that is no entry (a "*" before other text) names no
    // file for packsack, which refuses it.
    std::vector<Piece*> kept;
    for (Line& l : lines)
        for (Piece& p : l.pieces)
            if (bag::is_entry(p.text))
                kept.push_back(&p);
    Piece* body_entry = nullptr;
    for (Piece* p : kept)
        if (!body_entry && p->text.starts_with(bag::kBodyPrefix))
            body_entry = p;
    for (Piece* p : kept)
        if (!body_entry && bag::record_type(p->text) == 1)
            body_entry = p;
    if (body_entry && parts.body)
        body_entry->part = kBodyPart;
    std::vector<Piece*> entry_of(parts.attachments.size(), nullptr);
    for (Piece* p : kept) {
        if (p->part != kNoPart)
            continue;
        const std::string tail = bag::path_tail(p->text);
        for (std::size_t i = 0; i < parts.attachments.size(); ++i) {
            std::size_t unused = 0;
            if (!entry_of[i] && utf8_to_pc(part_file_name(parts.attachments[i]), unused) == tail) {
                entry_of[i] = p;
                p->part = static_cast<int>(i);
                break;
            }
        }
    }

    std::vector<std::string> new_entries;
    bool ok = true;

    if (parts.body) {
        const std::string decoded = work_.file("part-" + std::to_string(++staged_));
        const std::string text = work_.file("part-" + std::to_string(++staged_));
        if (!stage_content(parts.body, decoded) ||
            !write_dos_text(parts.body, decoded, text, from_mbox, transliterated)) {
            error(label + ": failed to write its body into " + shown_utf8(work_.path()) + "\n");
            return false;
        }
        ::unlink(decoded.c_str());
        const bool keep = body_entry && body_entry->part == kBodyPart;
        std::string name(kBodyName);
        if (keep && is_carried_name(bag::path_tail(body_entry->text)))
            name = bag::path_tail(body_entry->text);
        name = place(text, name, label, "the body");
        if (keep)
            body_entry->text = renamed(body_entry->text, name);
        else
            new_entries.push_back(std::string(bag::kBodyPrefix) + ":" + name);
    } else {
        bag::say(label + ": has no text body; its envelope names no body file\n");
    }

    for (std::size_t i = 0; i < parts.attachments.size(); ++i) {
        GMimeObject* part = parts.attachments[i];
        const std::string staged = work_.file("part-" + std::to_string(++staged_));
        if (!stage_content(part, staged)) {
            error(label + ": failed to write an attachment into " + shown_utf8(work_.path()) + "\n");
            return false;
        }
        Piece* entry = entry_of[i];
        const std::string original = part_file_name(part);
        std::string name;
        if (entry && is_carried_name(bag::path_tail(entry->text))) {
            name = bag::path_tail(entry->text);
        } else {
            const DosName dos = dos_name_for(original, GMIME_IS_MESSAGE_PART(part) ? "MESSAGE.EML" : "FILE.BIN");
            name = dos.name;
            if (original.empty())
                bag::say(label + ": an attachment without a name is carried as " + name + "\n");
            else if (dos.derived)
                bag::say(label + ": the attachment name \"" + shown_utf8(original) + "\" has no 8.3 form; it is carried as " +
                         name + "\n");
        }
        name = place(staged, name, label, original);
        if (entry)
            entry->text = renamed(entry->text, name);
        else
            new_entries.push_back("FILE/BIN:" + name);
    }
    if (bag::stop_requested())
        return false;

    // The list: the lines in their order (a kept entry that names no part
    // of the message is left out: it would make packsack carry some other
    // file of the folder), then the new entries, then the end.
    std::string end(bag::kEndOfMessage);
    const auto put = [&](const std::string& text) {
        list_.write(text);
        list_.write("\r\n");
    };
    std::size_t empty_parts = 0;
    for (const Line& l : lines) {
        if (l.text.starts_with(bag::kEndOfMessage)) {
            end = l.text;
            continue;
        }
        if (!l.kept_entry) {
            put(l.text);
            continue;
        }
        // An empty part (two "*" together, one at the end) names no file,
        // and packsack takes it for a file without a name.
        std::string text;
        for (const Piece& p : l.pieces) {
            if (p.text.empty()) {
                ++empty_parts;
                continue;
            }
            if (!bag::is_entry(p.text)) {
                bag::say(label + ": the part " + shown(p.text) + " of an entry line is no entry; left out\n");
                continue;
            }
            if (p.part == kNoPart) {
                bag::say(label + ": the entry " + shown(p.text) + " names no part of the message; left out\n");
                continue;
            }
            ok = check_entry(p.text, label) && ok;
            text += (text.empty() ? "" : "*") + p.text;
        }
        if (!text.empty())
            put(text);
    }
    for (const std::string& e : new_entries) {
        ok = check_entry(e, label) && ok;
        put(e);
    }
    put(end);
    if (empty_parts > 0)
        bag::say(label + ": " + count_of(empty_parts, "empty part") +
                 (empty_parts == 1 ? " of an entry line (between or after \"*\") was left out\n"
                                   : " of entry lines (between or after \"*\") were left out\n"));
    if (transliterated > 0)
        bag::say(label + ": " + count_of(transliterated, "character") +
                 (transliterated == 1 ? " had no match in code page 437 and was transliterated\n"
                                      : " had no match in code page 437 and were transliterated\n"));
    return ok;
}

// Every file takes its name only where none stands (a file that appeared
// since the names were chosen stops the run, and what was put in place is
// taken back); the list comes last, so a list always names files that are
// there.
bool Importer::commit()
{
    std::vector<std::string> done;
    const auto take_back = [&] {
        for (const std::string& path : done)
            ::unlink(path.c_str());
    };
    for (const Placed& p : placed_) {
        const std::string target = dir_ + p.name;
        if (::renameat2(AT_FDCWD, p.staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            bag::say("Failed to put " + shown_utf8(target) + " in place (" + bag::error_text(errno) + "); nothing was written.\n");
            take_back();
            return false;
        }
        done.push_back(target);
    }
    if (::renameat2(AT_FDCWD, work_.file("list").c_str(), AT_FDCWD, settings_.list.c_str(), RENAME_NOREPLACE) != 0) {
        bag::say("Failed to put " + shown_utf8(settings_.list) + " in place (" + bag::error_text(errno) +
                 "); nothing was written.\n");
        take_back();
        return false;
    }
    return true;
}

} // namespace

int run_import(const ImportSettings& settings) { return Importer(settings).run(); }

} // namespace bagmail
