// Interrupt 21h, directories and searches: make, remove and change a
// directory, the current directory, find first and next, and the DTA they
// fill.
#include "pc/dos/dos.h"

#include "pc/dos/dos_int21.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

constexpr std::size_t kMaxRegisterSearches = 64;

// Where a search leaves what it found: attribute, time, date, size and the
// name, from offset 15h of the DTA.
void put_found(Memory& m, FarPtr dta, const FindData& found)
{
    m.set_byte(dta.plus(0x15), found.attributes);
    m.set_word(dta.plus(0x16), found.stamp.time);
    m.set_word(dta.plus(0x18), found.stamp.date);
    m.set_dword(dta.plus(0x1A), found.size);
    m.fill(dta.plus(0x1E), 13, 0);
    m.write_asciiz(dta.plus(0x1E), found.name);
}

} // namespace

std::span<const Dos::Int21Call> Dos::dir_calls()
{
    static constexpr Int21Call kCalls[] = {
        {0x1A, [](Dos& d, Regs& r) { d.set_dta(FarPtr{r.ds, r.dx}); }},
        {0x2F, [](Dos& d, Regs& r) {
             r.es = d.dta_.segment;
             r.bx = d.dta_.offset;
         }},
        {0x39, [](Dos& d, Regs& r) { set_error(r, d.make_dir(path_at_ds_dx(d.pc_.memory(), r))); }},
        {0x3A, [](Dos& d, Regs& r) { set_error(r, d.remove_dir(path_at_ds_dx(d.pc_.memory(), r))); }},
        {0x3B, [](Dos& d, Regs& r) { set_error(r, d.change_dir(path_at_ds_dx(d.pc_.memory(), r))); }},
        {0x47, [](Dos& d, Regs& r) {
             auto dir = d.current_dir(r.dl());
             set_error(r, dir.error);
             if (dir.ok())
                 d.pc_.memory().write_asciiz(FarPtr{r.ds, r.si}, dir.value.substr(0, 63));
         }},
        {0x4E, [](Dos& d, Regs& r) {
             // The search itself stays here; the DTA's reserved bytes carry
             // its number to find next.
             if (d.register_searches_.size() >= kMaxRegisterSearches)
                 d.register_searches_.erase(d.register_searches_.begin());
             std::uint16_t id = d.next_search_++;
             if (d.next_search_ == 0)
                 d.next_search_ = 1;
             Memory& m = d.pc_.memory();
             auto found = d.find_first(path_at_ds_dx(m, r), r.cl(), d.register_searches_[id]);
             m.fill(d.dta_, 21, 0);
             m.set_byte(d.dta_, r.cl());
             m.set_word(d.dta_.plus(1), id);
             set_error(r, found.error);
             if (found.ok())
                 put_found(m, d.dta_, found.value);
         }},
        {0x4F, [](Dos& d, Regs& r) {
             Memory& m = d.pc_.memory();
             auto it = d.register_searches_.find(m.word(d.dta_.plus(1)));
             auto found = it == d.register_searches_.end() ? d.fail_with<FindData>(Error::no_more_files)
                                                           : d.find_next(it->second);
             set_error(r, found.error);
             if (found.ok())
                 put_found(m, d.dta_, found.value);
         }},
    };
    return kCalls;
}

} // namespace pc
