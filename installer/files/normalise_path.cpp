// NormalisePath: a path made full, upper case and 8.3, with its drive and
// directories looked at through the virtual PC's DOS and toolbox. The
// directory tests change into a directory and back; nothing is opened.
#include "installer/files/file_services.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "installer/helpers/file_helpers.h"
#include "installer/program/program.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

constexpr std::string_view kAllFiles = "*.*";
constexpr std::string_view kRefusedPunctuation = "+,[]|;<=>\"";
constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;
// "D:\" : a path that is only the root of its drive.
constexpr std::size_t kRootLength = 3;

// Equipment word: bit 0 says diskette drives are fitted, bits 6 and 7 hold
// their count less one.
constexpr std::uint16_t kEquipmentDiskettes = 0x0001;
constexpr int kEquipmentDisketteShift = 6;

bool refused(unsigned char c)
{
    return c <= 32 || c == 127 || (c >= 156 && c <= 159) || c >= 166 ||
           kRefusedPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string prepared_extension(std::string_view defext)
{
    defext = dos_name(defext);
    if (!defext.empty() && defext.front() == '.')
        defext.remove_prefix(1);
    std::string ext(defext.substr(0, kExtensionLength));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Whether the BIOS equipment list reports diskette drive `letter` (A or B).
bool diskette_fitted(pc::Pc& pc, char letter)
{
    pc::Regs r;
    pc.intr(0x11, r);
    if ((r.ax & kEquipmentDiskettes) == 0)
        return false;
    const int count = ((r.ax >> kEquipmentDisketteShift) & 3) + 1;
    return letter - 'A' < count;
}

// Whether `dir` ("D:\A\B", no final "\") is a directory: changes into it
// and back to the drive's old current directory.
bool directory_exists(pc::Dos& dos, const std::string& dir)
{
    const char letter = dir.front();
    auto saved = dos.current_dir(static_cast<std::uint8_t>(letter - 'A' + 1));
    if (!saved.ok())
        return false;
    pc::Toolbox& box = toolbox();
    if (box.directory(pc::Toolbox::DirOp::change, dir) != 0)
        return false;
    box.directory(pc::Toolbox::DirOp::change, std::string {letter, ':', '\\'} + saved.value);
    return true;
}

// The directory `out` names, without its final "\", must exist (the root
// always does).
bool out_directory_exists(pc::Dos& dos, const std::string& out)
{
    return out.size() <= kRootLength || directory_exists(dos, out.substr(0, out.size() - 1));
}

// A component cut as DOS cuts it: the name to 8 characters and the
// extension to 3.
std::string cut_component(std::string_view part)
{
    const auto dot = part.find('.');
    if (dot == std::string_view::npos)
        return std::string(part.substr(0, kNameLength));
    return std::string(part.substr(0, std::min(dot, kNameLength))) + "." +
           std::string(part.substr(dot + 1, kExtensionLength));
}

// Adds one directory component to `out`; false for ".." at the root.
bool add_directory(std::string& out, std::string_view part)
{
    if (part == ".")
        return true;
    if (part == "..") {
        if (out.size() <= kRootLength)
            return false;
        out.erase(out.rfind('\\', out.size() - 2) + 1);
        return true;
    }
    out += cut_component(part) + "\\";
    return true;
}

// The classification of a complete result by its last component.
int classify(const std::string& out)
{
    const std::string_view last = std::string_view(out).substr(out.rfind('\\') + 1);
    if (last.find_first_of("*?") != std::string_view::npos)
        return kPathWildcards;
    const auto dot = last.find('.');
    if (dot != std::string_view::npos && (dot + 1 > kNameLength + 1 || last.size() - dot - 1 > kExtensionLength))
        return kPathWildcards;
    return 0;
}

} // namespace

NormalisedPath NormalisePath(std::string_view path, std::string_view defext)
{
    pc::Pc& pc = current_program().pc();
    NormalisedPath result;
    std::string& out = result.path;
    auto fail = [&result](int err) {
        result.err = err;
        return result;
    };

    std::string text(dos_name(path));
    if (text.empty())
        return fail(kPathInvalid);
    const std::string ext = prepared_extension(defext);
    UpperCase(text);
    for (char& c : text) {
        if (c == '*' || c == '?')
            continue;
        if (refused(static_cast<unsigned char>(c)))
            return fail(kPathInvalid);
        if (c == '/')
            c = '\\';
    }

    pc::Toolbox& box = toolbox();
    std::string_view rest = text;
    char drive = box.current_drive();
    const auto colon = rest.find(':');
    if (colon != std::string_view::npos) {
        if (colon != 1 || rest.find(':', colon + 1) != std::string_view::npos)
            return fail(kPathInvalid);
        drive = rest.front();
        if ((drive == 'A' || drive == 'B') && (!diskette_fitted(pc, drive) || !box.first_sector_readable(drive)))
            return fail(kPathNoDrive);
        if (!box.drive_exists(drive))
            return fail(kPathNoDrive);
        rest.remove_prefix(2);
    }

    out = std::string {drive, ':', '\\'};
    if (!rest.empty() && rest.front() == '\\') {
        rest.remove_prefix(1);
    } else {
        auto cwd = pc.dos().current_dir(static_cast<std::uint8_t>(drive - 'A' + 1));
        if (cwd.ok() && !cwd.value.empty())
            out += cwd.value + "\\";
    }

    for (auto slash = rest.find('\\'); slash != std::string_view::npos; slash = rest.find('\\')) {
        if (slash == 0 || !add_directory(out, rest.substr(0, slash)))
            return fail(kPathInvalid);
        rest.remove_prefix(slash + 1);
    }
    if (rest == "." || rest == "..") {
        if (!add_directory(out, rest))
            return fail(kPathInvalid);
        rest = {};
    }

    if (rest.empty()) {
        if (!out_directory_exists(pc.dos(), out))
            return fail(kPathNoDirectory);
        out += kAllFiles;
    } else if (rest.front() == '.') {
        return fail(kPathInvalid);
    } else if (const auto dot = rest.find('.'); dot != std::string_view::npos) {
        // One dot only: a second one makes no DOS name.
        if (rest.find('.', dot + 1) != std::string_view::npos)
            return fail(kPathInvalid);
        if (!out_directory_exists(pc.dos(), out))
            return fail(kPathNoDirectory);
        out += cut_component(rest);
    } else {
        const std::string name(rest.substr(0, kNameLength));
        if (directory_exists(pc.dos(), out + name)) {
            out += name + "\\" + std::string(kAllFiles);
        } else {
            if (!out_directory_exists(pc.dos(), out))
                return fail(kPathNoDirectory);
            out += name + "." + ext;
        }
    }
    result.err = classify(out);
    return result;
}

} // namespace installer
