/*
 * Decodes three short replies of the general group while they are constructed. Each constructor
 * puts a bounds-checked reader over the caller's buffer and copies the values out, so the buffer
 * is not needed afterwards. The echo differs from the others in that it starts at the service
 * header, because the version is read from there.
 */
#include "data/ServiceResponseEcho.h"

#include "data/ServicePayload.h"

namespace tavorin {
namespace {

constexpr unsigned char kEchoType = 0;
constexpr unsigned char kErrorType = 2;
constexpr unsigned char kNetInfoType = 3;

constexpr unsigned kVersionShift = 6;
// The MTU follows the reply's service header: 2 bytes in version 0, 3 after.
constexpr std::size_t kVersion0HeaderBytes = 2;
constexpr std::size_t kVersion1HeaderBytes = 3;
constexpr std::size_t kNetInfoBytes = 3;

}  // namespace

ServiceResponseEcho::ServiceResponseEcho(const unsigned char* data, unsigned start, unsigned end)
    : ServiceResponse(SERVICE_GENERAL, kEchoType)
{
    ServicePayload reply(data, start, end);
    if (!reply.Has(1)) {
        return;
    }
    // The version is in the top two bits: 0x40 >> 6 is 1.
    version = reply.Unsigned(8) >> kVersionShift;
    // One header byte is already consumed, so version 0 skips 1 more and every other version skips
    // 2.
    reply.Skip((version == 0 ? kVersion0HeaderBytes : kVersion1HeaderBytes) - 1);
    mtuLength = reply.Unsigned(32);
}

std::wstring ServiceResponseEcho::ToString() const
{
    return L"ServiceResponseEcho version=" + std::to_wstring(version) + L" mtuLength=" + std::to_wstring(mtuLength);
}

ServiceResponseError::ServiceResponseError(const unsigned char* data, unsigned start, unsigned end)
    : ServiceResponse(SERVICE_GENERAL, kErrorType)
{
    ServicePayload payload(data, start, end);
    // An empty payload gives 0, the same as a reported error of 0.
    error = static_cast<std::uint8_t>(payload.Unsigned(8));
}

std::wstring ServiceResponseError::ToString() const
{
    return L"ServiceResponseError error=" + std::to_wstring(error);
}

ServiceResponseNetInfo::ServiceResponseNetInfo(const unsigned char* data, unsigned start, unsigned end)
    : ServiceResponse(SERVICE_GENERAL, kNetInfoType)
{
    ServicePayload payload(data, start, end);
    // Checked as a whole; otherwise two bytes would set the prefix and leave the mask 0.
    if (!payload.Has(kNetInfoBytes)) {
        return;
    }
    netPrefix = static_cast<std::uint16_t>(payload.Unsigned(16));
    netMask = static_cast<std::uint8_t>(payload.Unsigned(8));
}

std::wstring ServiceResponseNetInfo::ToString() const
{
    return L"ServiceResponseNetInfo netPrefix=" + std::to_wstring(netPrefix) + L" netMask=" +
           std::to_wstring(netMask);
}

}  // namespace tavorin
