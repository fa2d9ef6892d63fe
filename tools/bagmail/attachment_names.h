// DOS names for the files that an import writes: the 8.3 form of an
// attachment's name (capitals, at most eight characters, a dot and three),
// a name derived from it when it has none, and names that no file of the
// list's folder, nor another file of the same import, already has.
//
// An attachment's name comes from a message and is hostile: only the part
// after its last '/', '\' or ':' is looked at, and every character that no
// DOS name may hold is dropped or replaced, so the name can never reach
// outside the folder, hold a control character or grow long.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace bagmail {

struct DosName {
    std::string name;      // PC bytes
    bool derived = false;  // the original had no 8.3 form
};

// The 8.3 name for `host_name` (UTF-8), in ASCII (other letters lose their
// accents), or `fallback` ("FILE.BIN") when nothing of it is left.
DosName dos_name_for(std::string_view host_name, std::string_view fallback);

// True when `name` (PC bytes) is a DOS 8.3 name as dos_name_for gives them.
bool is_dos_name(std::string_view name);

// True when a name that a bag's entry gave (PC bytes) can name a file of
// the list's folder as it is: at most 19 characters, none of them a blank,
// a control character, a separator or "*", and not "." or "..". Such a
// name comes back unchanged, in whatever case it had.
bool is_carried_name(std::string_view name);

// The names already taken in a folder and by this import, compared
// without regard to case (a DOS name stands for all its cases).
class NameBook {
public:
    explicit NameBook(const std::string& dir);
    bool taken(std::string_view name) const;
    void take(std::string_view name);
    // `name` when it is free, else the first free "BASE~N.EXT".
    std::string free_form(std::string_view name) const;

private:
    std::set<std::string> taken_;
};

} // namespace bagmail
