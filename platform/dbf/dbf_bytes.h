#pragma once
// Bytes of the table layer's files: little-endian numbers, the check the
// folder's own files carry (OwnCheck), and the one pread loop every read
// goes through (one call, or every byte asked for).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kelro::dbfbytes {

inline void PutLE(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline void SetLE(uint8_t* p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline uint64_t GetLE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

// The check of the journal, the lock file's change log and its slots, the
// upgrade's plan and a loan's saved state: FNV-1a's step (each byte xored
// in, then a multiply by the 64-bit FNV prime) from an offset basis of its
// own, 1469598103934665603, one digit short of FNV-1a's published
// 14695981039346656037. So it is no FNV-1a, and an FNV-1a of a library
// gives other values. It stays as it is: every file written so far, by
// this build and the ones before it, carries it, and two builds sharing a
// folder read each other's. Where h is given, the bytes follow those it
// was taken over.
inline constexpr uint64_t OwnCheckBasis = 1469598103934665603ull;
inline constexpr uint64_t FnvPrime64 = 1099511628211ull;
inline uint64_t OwnCheck(std::span<const uint8_t> bytes, uint64_t h = OwnCheckBasis)
{
    for (uint8_t b : bytes) {
        h ^= b;
        h *= FnvPrime64;
    }
    return h;
}

// Up to n bytes at offset into out, through interrupted and short reads:
// how many were read (fewer only where the file ends), or -1 with errno set.
ssize_t ReadUpTo(int fd, uint64_t offset, uint8_t* out, size_t n);

// One read of up to n bytes at offset (taken again only where it was
// interrupted): a single call, for a file whose whole is mostly within its
// first n bytes; fewer bytes do not say the file ends there. -1 with errno
// set where it failed.
ssize_t ReadOnce(int fd, uint64_t offset, uint8_t* out, size_t n);

// All n bytes, or false (the file ends before, or the read failed).
inline bool ReadAll(int fd, uint64_t offset, uint8_t* out, size_t n)
{
    return ReadUpTo(fd, offset, out, n) == ssize_t(n);
}

// Bytes about to be read into from a file: a vector whose resize leaves
// them as they are rather than zeroing them first (a loan's 361 lines are
// 160 KB, every one of them read over at once).
template <class T>
struct TNoInit : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TNoInit<U>;
    };
    TNoInit() = default;
    template <class U>
    TNoInit(const TNoInit<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ReadBytes = std::vector<uint8_t, TNoInit<uint8_t>>;

} // namespace kelro::dbfbytes
