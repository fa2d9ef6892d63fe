// The buffers that the files read into and write from, each starting on a
// page.
//
// The system copies a file's bytes in and out a page at a time. Into a
// buffer that starts 16 bytes past a 32-byte boundary, as the heap's large
// blocks do, the copies of opensack's reads took three times as long on the
// AMD EPYC measured (0.19 s in place of 0.07 s for a bag of 352 MB), more
// than all the decoding; into a buffer on a page boundary the system copies
// as fast as it can.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace bag {

inline constexpr std::size_t kPageAlign = 4096;

struct PageBufferFree {
    void operator()(void* p) const noexcept { ::operator delete(p, std::align_val_t {kPageAlign}); }
};

template <class T> using PageBuffer = std::unique_ptr<T[], PageBufferFree>;

// A buffer of n elements, not initialised, starting on a page.
template <class T> PageBuffer<T> make_page_buffer(std::size_t n)
{
    return PageBuffer<T>(static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t {kPageAlign})));
}

} // namespace bag
