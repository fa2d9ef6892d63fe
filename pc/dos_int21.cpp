// The register interface of interrupt 21h: reads the inputs from the
// registers and emulated memory, calls the typed DOS services, and leaves
// results and errors (carry set, AX = the error code) where DOS does.
#include "dos.h"

#include "machine.h"
#include "regs.h"

#include <algorithm>

namespace pc {

namespace {

constexpr std::size_t max_register_searches = 64;

// Sets or clears carry to match `e`. AX is touched only on an error, so a caller stores its result
// after this call, and only on success.
void set_error(Regs& r, Error e)
{
    r.carry = e != Error::none;
    if (r.carry)
        r.ax = code(e);
}

} // namespace

void Dos::int21(Regs& r)
{
    Memory& m = pc_.memory();
    auto path_at = [&](std::uint16_t seg, std::uint16_t off) { return m.read_asciiz(FarPtr{seg, off}); };

    switch (r.ah()) {
    case 0x00:
        // Neither a break nor a return follows, so terminate must not come back: control would run
        // on into the character output of function 02h.
        terminate(0);
    case 0x02:
        pc_.console_write(std::string(1, static_cast<char>(r.dl())));
        r.set_al(r.dl());
        return;
    case 0x09: {
        std::string text;
        FarPtr p{r.ds, r.dx};
        // The text ends at '$', which is not printed. Without one the loop stops after 65535
        // characters, so a bad pointer cannot keep it running.
        for (std::size_t i = 0; i < 0xFFFF; ++i) {
            char c = static_cast<char>(m.byte(p.plus(static_cast<std::uint16_t>(i))));
            if (c == '$')
                break;
            text.push_back(c);
        }
        pc_.console_write(text);
        r.set_al('$');
        return;
    }
    case 0x0D:
        return;
    case 0x0E:
        r.set_al(select_drive(r.dl()));
        return;
    case 0x19:
        r.set_al(current_drive());
        return;
    case 0x1A:
        set_dta(FarPtr{r.ds, r.dx});
        return;
    case 0x25:
        pc_.interrupts().set_vector(r.al(), FarPtr{r.ds, r.dx});
        return;
    case 0x2A: {
        DateTime t = pc_.clock().now();
        r.cx = static_cast<std::uint16_t>(t.year);
        r.set_dh(static_cast<std::uint8_t>(t.month));
        r.set_dl(static_cast<std::uint8_t>(t.day));
        r.set_al(static_cast<std::uint8_t>(t.weekday));
        return;
    }
    // This test has to come before set_date, which would otherwise be handed the probe as a date.
    // With another multitasker set, the same registers go to the clock like any other date.
    case 0x2B:
        // DESQview answers this impossible date with its version.
        if (pc_.config().multitasker == MultitaskerKind::desqview && r.cx == 0x4445 && r.dx == 0x5351) {
            r.ax = pc_.config().multitasker_version;
            return;
        }
        r.set_al(pc_.clock().set_date(r.cx, r.dh(), r.dl()) ? 0 : 0xFF);
        return;
    case 0x2C: {
        DateTime t = pc_.clock().now();
        r.set_ch(static_cast<std::uint8_t>(t.hour));
        r.set_cl(static_cast<std::uint8_t>(t.minute));
        r.set_dh(static_cast<std::uint8_t>(t.second));
        r.set_dl(static_cast<std::uint8_t>(t.hundredths));
        return;
    }
    case 0x2D:
        r.set_al(pc_.clock().set_time(r.ch(), r.cl(), r.dh()) ? 0 : 0xFF);
        return;
    case 0x2F:
        r.es = dta_.segment;
        r.bx = dta_.offset;
        return;
    case 0x30:
        r.set_al(pc_.config().dos_major);
        r.set_ah(pc_.config().dos_minor);
        r.bx = 0xFF00;
        r.cx = 0;
        return;
    case 0x33:
        if (r.al() == 0)
            r.set_dl(0);
        return;
    case 0x35: {
        FarPtr v = pc_.interrupts().vector(r.al());
        r.es = v.segment;
        r.bx = v.offset;
        return;
    }
    case 0x36: {
        auto space = free_space(r.dl());
        // A failure here is told by AX = FFFFh alone; carry is left as it was.
        if (!space.ok()) {
            r.ax = 0xFFFF;
            return;
        }
        r.ax = space.value.sectors_per_cluster;
        r.bx = space.value.free_clusters;
        r.cx = space.value.bytes_per_sector;
        r.dx = space.value.total_clusters;
        return;
    }
    case 0x38: {
        const Country& c = pc_.config().country;
        FarPtr b{r.ds, r.dx};
        // Clearing all 34 bytes first gives each separator character its terminating zero, and
        // leaves the fields not set below at zero.
        m.fill(b, 34, 0);
        m.set_word(b, c.date_format);
        m.set_byte(b.plus(2), '$');
        m.set_byte(b.plus(7), ',');
        m.set_byte(b.plus(9), '.');
        m.set_byte(b.plus(11), static_cast<std::uint8_t>(c.date_separator));
        m.set_byte(b.plus(13), static_cast<std::uint8_t>(c.time_separator));
        m.set_byte(b.plus(16), 2);
        m.set_byte(b.plus(17), c.clock_24h ? 1 : 0);
        m.set_byte(b.plus(22), ',');
        r.bx = 1;
        r.carry = false;
        return;
    }
    case 0x39:
        set_error(r, make_dir(path_at(r.ds, r.dx)));
        return;
    case 0x3A:
        set_error(r, remove_dir(path_at(r.ds, r.dx)));
        return;
    case 0x3B:
        set_error(r, change_dir(path_at(r.ds, r.dx)));
        return;
    case 0x3C:
    case 0x5B: {
        // Both functions take the path at DS:DX and the attributes in CL and report alike; only
        // the service called differs.
        auto h = r.ah() == 0x3C ? create(path_at(r.ds, r.dx), r.cl()) : create_new(path_at(r.ds, r.dx), r.cl());
        set_error(r, h.error);
        if (h.ok())
            r.ax = h.value;
        return;
    }
    case 0x3D: {
        auto h = open(path_at(r.ds, r.dx), r.al());
        set_error(r, h.error);
        if (h.ok())
            r.ax = h.value;
        return;
    }
    case 0x3E:
        set_error(r, close(r.bx));
        return;
    case 0x3F: {
        // The data passes through a host buffer of CX bytes. Only the bytes really read are copied
        // to DS:DX: with CX = 512 and 100 bytes read, 100 are stored, AX is 100, and the rest of
        // the program's buffer keeps its content.
        std::vector<std::uint8_t> buf(r.cx);
        auto n = read(r.bx, buf);
        set_error(r, n.error);
        if (n.ok()) {
            m.write(FarPtr{r.ds, r.dx}, std::span<const std::uint8_t>(buf.data(), n.value));
            r.ax = n.value;
        }
        return;
    }
    case 0x40: {
        // The bytes are fetched from emulated memory before the write. CX = 0 still reaches write,
        // with an empty buffer.
        std::vector<std::uint8_t> buf(r.cx);
        m.read(FarPtr{r.ds, r.dx}, buf);
        auto n = write(r.bx, buf);
        set_error(r, n.error);
        if (n.ok())
            r.ax = n.value;
        return;
    }
    case 0x41:
        set_error(r, remove(path_at(r.ds, r.dx)));
        return;
    case 0x42: {
        // CX:DX is one signed 32-bit offset, CX the high half: CX = FFFFh with DX = FFF0h is -16,
        // a move backwards.
        auto offset = static_cast<std::int32_t>((std::uint32_t{r.cx} << 16) | r.dx);
        // Any AL above 3 becomes 3 before the cast, so seek receives a value from 0 to 3 and
        // decides about it.
        auto pos = seek(r.bx, offset, static_cast<Seek>(std::min<std::uint8_t>(r.al(), 3)));
        set_error(r, pos.error);
        if (pos.ok()) {
            // The new position goes back split the same way: 00012345h gives DX = 0001h and AX =
            // 2345h.
            r.dx = static_cast<std::uint16_t>(pos.value >> 16);
            r.ax = static_cast<std::uint16_t>(pos.value & 0xFFFF);
        }
        return;
    }
    case 0x43: {
        std::string path = path_at(r.ds, r.dx);
        // AL = 0 asks for the attributes; every other value sets them from CL.
        if (r.al() == 0) {
            auto a = attributes(path);
            set_error(r, a.error);
            if (a.ok())
                r.cx = a.value;
        } else {
            set_error(r, set_attributes(path, r.cl()));
        }
        return;
    }
    case 0x44:
        switch (r.al()) {
        case 0x00: {
            auto info = device_info(r.bx);
            set_error(r, info.error);
            if (info.ok())
                r.dx = info.value;
            return;
        }
        case 0x07: {
            auto ready = output_ready(r.bx);
            set_error(r, ready.error);
            if (ready.ok())
                r.set_al(ready.value ? 0xFF : 0);
            return;
        }
        case 0x08: {
            // BL = 0 means the current drive; otherwise drives count from 1, so BL = 3 gives 'A' +
            // 3 - 1 = 'C'. A letter with no drive comes back as null and is answered with
            // invalid_drive.
            const Drive* d = pc_.drives().find(r.bl() == 0 ? pc_.drives().current() : static_cast<char>('A' + r.bl() - 1));
            if (!d) {
                set_error(r, Error::invalid_drive);
                return;
            }
            r.carry = false;
            // 0 tells the program that the medium is removable, 1 that it is fixed.
            r.ax = d->diskette ? 0 : 1;
            return;
        }
        case 0x0E:
            r.carry = false;
            r.set_al(0);
            return;
        default:
            set_error(r, Error::invalid_function);
            return;
        }
    case 0x45: {
        auto h = duplicate(r.bx);
        set_error(r, h.error);
        if (h.ok())
            r.ax = h.value;
        return;
    }
    case 0x47: {
        auto dir = current_dir(r.dl());
        set_error(r, dir.error);
        // DOS programs provide 64 bytes for this path, so it is cut to 63 characters to leave room
        // for the closing zero.
        if (dir.ok())
            m.write_asciiz(FarPtr{r.ds, r.si}, dir.value.substr(0, 63));
        return;
    }
    case 0x48: {
        auto seg = allocate(r.bx);
        set_error(r, seg.error);
        if (seg.ok())
            r.ax = seg.value;
        else
            r.bx = largest_free_block();
        return;
    }
    case 0x49:
        set_error(r, free(r.es));
        return;
    case 0x4A: {
        Error e = resize(r.es, r.bx);
        set_error(r, e);
        if (e != Error::none)
            r.bx = largest_free_block();
        return;
    }
    case 0x4C:
        terminate(r.al());
    case 0x4D:
        // The low byte is the child's exit code; the mask leaves AH, the way it ended, at 0.
        r.ax = static_cast<std::uint16_t>(child_code_ & 0xFF);
        return;
    case 0x4E:
    case 0x4F: {
        // A search started by 4Eh lives in register_searches_, and the DTA holds only its number.
        // 4Fh finds the search again through that number, so a program may run several searches at
        // once by switching DTAs, or by saving and restoring their contents.
        FarPtr dta = dta_;
        Result<FindData> found;
        if (r.ah() == 0x4E) {
            // Programs do not tell DOS when they abandon a search, so entries would pile up. At 64
            // the one at the front of the container is dropped before a new one is added; a later
            // 4Fh for it gets no_more_files.
            if (register_searches_.size() >= max_register_searches)
                register_searches_.erase(register_searches_.begin());
            std::uint16_t id = next_search_++;
            // The number is 16 bits wide; after FFFFh it wraps to 0, which is skipped in favour of
            // 1.
            if (next_search_ == 0)
                next_search_ = 1;
            found = find_first(path_at(r.ds, r.dx), r.cl(), register_searches_[id]);
            // The first 21 bytes belong to DOS, and the results start right behind them at offset
            // 15h. The number at offset 1 must stay where 4Fh reads it. It is written even if
            // nothing was found.
            m.fill(dta, 21, 0);
            m.set_byte(dta, r.cl());
            m.set_word(dta.plus(1), id);
        } else {
            // A DTA that holds no known number, because the program overwrote it or the search was
            // dropped, ends the search like a normal last match.
            auto it = register_searches_.find(m.word(dta.plus(1)));
            if (it == register_searches_.end())
                found = fail_with<FindData>(Error::no_more_files);
            else
                found = find_next(it->second);
        }
        set_error(r, found.error);
        if (found.ok()) {
            m.set_byte(dta.plus(0x15), found.value.attributes);
            m.set_word(dta.plus(0x16), found.value.stamp.time);
            m.set_word(dta.plus(0x18), found.value.stamp.date);
            m.set_dword(dta.plus(0x1A), found.value.size);
            // Room for 8 + 1 + 3 characters and the closing zero. Clearing it first removes the
            // tail of a longer name left by the previous match.
            m.fill(dta.plus(0x1E), 13, 0);
            m.write_asciiz(dta.plus(0x1E), found.value.name);
        }
        return;
    }
    case 0x50:
        // Accepted without effect: 51h and 62h below answer with psp_segment whatever was set
        // here.
        return;
    case 0x51:
    case 0x62:
        r.bx = psp_segment;
        return;
    case 0x56:
        set_error(r, rename(path_at(r.ds, r.dx), path_at(r.es, r.di)));
        return;
    case 0x57:
        // AL = 0 reads the stamp into CX (time) and DX (date); any other value sets it from the
        // same registers.
        if (r.al() == 0) {
            auto t = file_time(r.bx);
            set_error(r, t.error);
            if (t.ok()) {
                r.cx = t.value.time;
                r.dx = t.value.date;
            }
        } else {
            set_error(r, set_file_time(r.bx, FileTime{r.cx, r.dx}));
        }
        return;
    case 0x59:
        r.ax = code(last_error_);
        r.bx = 0x0101;
        r.set_ch(1);
        return;
    default:
        // Console input and program start are handled there, and so are unknown functions, which
        // come back with AL = 0 and carry set.
        extra_int21(r);
        return;
    }
}

} // namespace pc
