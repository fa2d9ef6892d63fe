// The journal's lines: written from records and read back into them.
#include "installer/journal/run_journal.h"

#include <charconv>

namespace installer {

namespace {

// Keeps each record as one line of fields parted by single blanks: type letter, drive letter, a
// path or folder, then what the type calls for. Percent coding keeps blanks and line ends out of
// the text fields, so FormatRecord can simply join them and fields_of can split them. ParseRecord
// takes a line only when the field count and the checks for its type hold, and ParseJournal
// gathers such lines up to the first that fails. The writer's field order and the reader's indices
// must change together.
constexpr char kHex[] = "0123456789ABCDEF";

std::string encoded(std::string_view text)
{
    std::string out;
    for (const unsigned char c : text) {
        // Blanks, control characters, bytes above '~' and the percent sign itself are coded: "MY
        // FILE" becomes "MY%20FILE". The loop variable is unsigned so that high bytes give a valid
        // index into kHex.
        if (c <= ' ' || c > '~' || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Upper case only, as `encoded` writes it.
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> decoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%2" has size 2 and is refused at i = 0, while "%20" passes.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hex_digit(text[i + 1]);
        const int low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string path_text(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += "/" + encoded(name);
    // The drive's own folder has no names and is written "/", which path_names turns back into an
    // empty list.
    return out.empty() ? "/" : out;
}

// The names of a path field; nothing when one of them could lead
// elsewhere than below the drive's folder.
std::optional<std::vector<std::string>> path_names(std::string_view text)
{
    if (text.empty() || text[0] != '/')
        return std::nullopt;
    std::vector<std::string> names;
    if (text == "/")
        return names;
    std::size_t at = 1;
    for (;;) {
        const std::size_t slash = text.find('/', at);
        const auto name = decoded(text.substr(at, slash == std::string_view::npos ? slash : slash - at));
        // Checked after decoding, so "%2E%2E" or a coded slash is caught as well. The explicit
        // length 2 makes the NUL one of the characters searched for. An empty name also rules out
        // "//" and a slash at the end.
        if (!name || name->empty() || *name == "." || *name == ".." ||
            name->find_first_of(std::string_view("/\0", 2)) != std::string::npos)
            return std::nullopt;
        names.push_back(*name);
        if (slash == std::string_view::npos)
            return names;
        at = slash + 1;
    }
}

std::vector<std::string_view> fields_of(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    // Equality is let through so that a blank at the end yields a last empty field; the line then
    // fails the field count instead of passing as if the blank were not there.
    while (at <= line.size()) {
        const std::size_t blank = line.find(' ', at);
        fields.push_back(line.substr(at, blank == std::string_view::npos ? blank : blank - at));
        if (blank == std::string_view::npos)
            break;
        at = blank + 1;
    }
    return fields;
}

template <class T>
bool number(std::string_view text, T& value, int base = 10)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that does not fit, so the end is compared too: "12x"
    // is refused, as is a value too large for T.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// How many fields follow the path for each type.
std::optional<std::size_t> extra_fields(JournalRecord::Type type)
{
    using T = JournalRecord::Type;
    switch (type) {
    case T::absent:
    case T::kept:
    case T::work: return 0;
    case T::directory: return 3;
    case T::link: return 1;
    // Mode, uid, gid, size, inode, two numbers each for mtime and ctime, and the name of the
    // backup.
    case T::file: return 10;
    case T::drive: return std::nullopt;
    }
    // ParseRecord casts the letter of a line to Type without a check, so a letter that is no type
    // ends up here and the line is refused.
    return std::nullopt;
}

} // namespace

std::string FormatRecord(const JournalRecord& r)
{
    using T = JournalRecord::Type;
    std::string line {static_cast<char>(r.type), ' ', r.drive, ' '};
    if (r.type == T::drive)
        return line + encoded(r.text) + " " + std::to_string(r.device) + " " + std::to_string(r.inode) + "\n";
    line += path_text(r.names);
    const auto mode_and_owner = [&] {
        // Four octal digits at most after the mask, without a leading zero: 0644 is written "644"
        // and read back in base 8.
        char buf[8];
        const auto end = std::to_chars(buf, buf + sizeof buf, r.mode & 07777, 8).ptr;
        return " " + std::string(buf, end) + " " + std::to_string(r.uid) + " " + std::to_string(r.gid);
    };
    switch (r.type) {
    case T::directory: line += mode_and_owner(); break;
    case T::link: line += " " + encoded(r.text); break;
    case T::file:
        // ParseRecord finds these at f[6] to f[11], after the mode and owner at f[3] to f[5], and
        // the backup name at f[12].
        line += mode_and_owner() + " " + std::to_string(r.size) + " " + std::to_string(r.inode) + " " +
                std::to_string(r.mtime_s) + " " + std::to_string(r.mtime_ns) + " " + std::to_string(r.ctime_s) +
                " " + std::to_string(r.ctime_ns) + " " + encoded(r.text);
        break;
    default: break;
    }
    return line + "\n";
}

std::optional<JournalRecord> ParseRecord(std::string_view line)
{
    using T = JournalRecord::Type;
    const std::vector<std::string_view> f = fields_of(line);
    // Must come first, since f[0] to f[2] are used below without another look at the size.
    if (f.size() < 3 || f[0].size() != 1 || f[1].size() != 1 || f[1][0] < 'A' || f[1][0] > 'Z')
        return std::nullopt;
    JournalRecord r;
    r.type = static_cast<T>(f[0][0]);
    r.drive = f[1][0];
    if (r.type == T::drive) {
        const auto folder = decoded(f[2]);
        if (f.size() != 5 || !folder || folder->empty() || (*folder)[0] != '/' || !number(f[3], r.device) ||
            !number(f[4], r.inode))
            return std::nullopt;
        r.text = *folder;
        return r;
    }
    const std::optional<std::size_t> extra = extra_fields(r.type);
    const auto names = path_names(f[2]);
    // The exact count makes the fixed indices below valid: a file line has 3 + 10 = 13 fields, so
    // f[12] is its last.
    if (!extra || !names || f.size() != 3 + *extra)
        return std::nullopt;
    r.names = *names;
    if (r.type == T::directory || r.type == T::file) {
        if (!number(f[3], r.mode, 8) || r.mode > 07777 || !number(f[4], r.uid) || !number(f[5], r.gid))
            return std::nullopt;
    }
    if (r.type == T::link) {
        const auto target = decoded(f[3]);
        if (!target || target->empty())
            return std::nullopt;
        r.text = *target;
    }
    if (r.type == T::file) {
        const auto backup = decoded(f[12]);
        if (!number(f[6], r.size) || !number(f[7], r.inode) || !number(f[8], r.mtime_s) ||
            !number(f[9], r.mtime_ns) || !number(f[10], r.ctime_s) || !number(f[11], r.ctime_ns) || !backup ||
            !IsBackupName(*backup))
            return std::nullopt;
        r.text = *backup;
    }
    // A work folder is one the run named itself, and never the drive's
    // folder.
    if (r.type == T::work && (r.names.size() != 1 || !IsWorkFolderName(r.names[0])))
        return std::nullopt;
    return r;
}

std::string BackupName(int number) { return "b" + std::to_string(number); }

bool IsBackupName(std::string_view name)
{
    // A 'b' and 1 to 11 digits, which covers the ten digits of the largest 32-bit int; "b-1" and
    // anything with a slash are refused.
    return name.size() >= 2 && name.size() <= 12 && name[0] == 'b' &&
           name.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

std::string WorkFolderName(long process, int number)
{
    return std::string(kWorkFolderPrefix) + std::to_string(process) + "-" + std::to_string(number);
}

bool IsWorkFolderName(std::string_view name)
{
    if (!name.starts_with(kWorkFolderPrefix))
        return false;
    name.remove_prefix(kWorkFolderPrefix.size());
    const std::size_t dash = name.find('-');
    // Digits are needed on both sides of the first dash: after the prefix "1234-7" passes, while
    // "-7", "1234-" and "12-3-4" do not.
    return dash != std::string_view::npos && dash > 0 && dash + 1 < name.size() &&
           name.substr(0, dash).find_first_not_of("0123456789") == std::string_view::npos &&
           name.substr(dash + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

std::vector<JournalRecord> ParseJournal(std::string_view text)
{
    std::vector<JournalRecord> records;
    if (!text.starts_with(kJournalHeader))
        return records;
    text.remove_prefix(kJournalHeader.size());
    // A last line without its line end, as a write cut off midway leaves it, is not read.
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        const std::optional<JournalRecord> r = ParseRecord(text.substr(0, end));
        // Stops rather than skips, so the result is an unbroken beginning of the journal in the
        // order it was written.
        if (!r)
            break;
        records.push_back(*r);
        text.remove_prefix(end + 1);
    }
    return records;
}

std::string PathKey(char drive, const std::vector<std::string>& names, std::size_t count)
{
    std::string key(1, drive);
    // `count` picks how deep the key goes: for drive C and the names MAIL, A.TXT, 0 gives "C", 1
    // gives "C/MAIL", and 2 or more the whole path. Names are not coded here, so a key is not a
    // path field of the journal.
    for (std::size_t i = 0; i < count && i < names.size(); ++i)
        key += "/" + names[i];
    return key;
}

} // namespace installer
