/*
 * Decodes a serial number from the first eight payload bytes, most significant first, and formats
 * it as decimal or hexadecimal text.
 */
#include "data/ServiceResponseGetSerialNr.h"

#include <cwchar>

#include "data/ServicePayload.h"

namespace tavorin {
namespace {

constexpr unsigned char kSerialNrType = 2;
constexpr std::size_t kSerialNrBytes = 8;

}  // namespace

ServiceResponseGetSerialNr::ServiceResponseGetSerialNr() : ServiceResponse(SERVICE_DEVICE, kSerialNrType) {}

ServiceResponseGetSerialNr::ServiceResponseGetSerialNr(const unsigned char* data, unsigned start, unsigned end)
    : ServiceResponse(SERVICE_DEVICE, kSerialNrType)
{
    ServicePayload payload(data, start, end);
    if (!payload.Has(kSerialNrBytes)) {
        return;
    }
    // Taken before the reads below move the position, so it holds the whole payload, including
    // bytes after the eighth.
    rawData_ = payload.Rest();
    // Held in 64 bits because shifting a 32-bit value by 32 is undefined.
    const std::uint64_t high = payload.Unsigned(32);
    serialNr = (high << 32) | payload.Unsigned(32);
}

std::wstring ServiceResponseGetSerialNr::ToString() const
{
    return L"ServiceResponseGetSerialNr serialNr=" + std::to_wstring(serialNr);
}

std::wstring ServiceResponseGetSerialNr::GetHexString() const
{
    // 16 digits and the terminating zero.
    wchar_t text[17];
    std::swprintf(text, sizeof text / sizeof text[0], L"%016llX", static_cast<unsigned long long>(serialNr));
    return text;
}

}  // namespace tavorin
