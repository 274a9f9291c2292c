/*
 * Moves a read position through the caller's bytes, which are not copied and must therefore
 * outlive this object.
 */
#include "data/ServicePayload.h"

#include "data/Bytes.h"

namespace tavorin {

ServicePayload::ServicePayload(const unsigned char* data, unsigned start, unsigned end)
    : data_(data), position_(start), end_(end)
{
}

std::vector<unsigned char> ServicePayload::Rest() const
{
    if (Remaining() == 0) {
        return {};
    }
    return std::vector<unsigned char>(data_ + position_, data_ + end_);
}

// Clamped to the end: skipping 5 with 3 bytes left moves by 3.
void ServicePayload::Skip(std::size_t count) { position_ += count < Remaining() ? count : Remaining(); }

std::uint32_t ServicePayload::Unsigned(unsigned char width)
{
    const std::size_t count = width / 8;
    // A 32-bit read with 3 bytes left returns 0 and leaves those 3 for later reads.
    if (!Has(count)) {
        return 0;
    }
    const std::uint32_t value = utils::getUnsigned(data_ + position_, width);
    position_ += count;
    return value;
}

std::int8_t ServicePayload::Signed8() { return static_cast<std::int8_t>(Unsigned(8)); }

std::wstring ServicePayload::Text()
{
    std::wstring text;
    while (Remaining() > 0) {
        const unsigned char byte = data_[position_++];
        if (byte == 0) {
            break;
        }
        // Each byte is widened on its own, so multi-byte encodings are not combined.
        text.push_back(static_cast<wchar_t>(byte));
    }
    return text;
}

}  // namespace tavorin
