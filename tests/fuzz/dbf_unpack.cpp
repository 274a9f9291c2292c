// Fuzz target for the presence bit field's byte form. The first byte picks
// firstLen (1-7), the rest is the byte form, given with its exact length.
// A form that reads back must pack to the same bytes (bits above firstLen in
// the first byte aside) and survive its text form.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/DBF.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const unsigned firstLen = data[0] % 7 + 1;
    const std::uint8_t* form = data + 1;
    const std::size_t length = size - 1;

    DBF field(firstLen);
    const unsigned read = field.Unpack(form, length);
    if (read > length) {
        __builtin_trap();
    }
    if (read == 0) {
        if (field.GetBitCount() != 0) {
            __builtin_trap();
        }
        return 0;
    }
    if (field.GetBitCount() != firstLen + 7 * (read - 1)) {
        __builtin_trap();
    }

    std::vector<unsigned char> packed;
    field.Pack(packed);
    if (packed.size() != read) {
        __builtin_trap();
    }
    const unsigned char firstByteMask = static_cast<unsigned char>((1u << (firstLen + 1)) - 1);
    if (packed[0] != (form[0] & firstByteMask)) {
        __builtin_trap();
    }
    for (unsigned i = 1; i < read; ++i) {
        if (packed[i] != form[i]) {
            __builtin_trap();
        }
    }

    if (DBF(field.ToString()).ToString() != field.ToString()) {
        __builtin_trap();
    }
    return 0;
}
