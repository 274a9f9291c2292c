// Boolean fields of a record packed into the bits of one byte, listed in bit
// order from bit 0.
#pragma once

#include <cstddef>

namespace tavorin::flags {

template <class Record, std::size_t N>
unsigned char Pack(const Record& record, bool Record::*const (&fields)[N])
{
    static_assert(N <= 8, "one byte holds at most 8 flags");
    unsigned byte = 0;
    for (std::size_t bit = 0; bit < N; ++bit) {
        byte |= record.*fields[bit] ? 1u << bit : 0u;
    }
    return static_cast<unsigned char>(byte);
}

// Bits beyond the listed fields are ignored.
template <class Record, std::size_t N>
void Unpack(unsigned char byte, Record& record, bool Record::*const (&fields)[N])
{
    static_assert(N <= 8, "one byte holds at most 8 flags");
    for (std::size_t bit = 0; bit < N; ++bit) {
        record.*fields[bit] = (byte >> bit & 1u) != 0;
    }
}

}  // namespace tavorin::flags
