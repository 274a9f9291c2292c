/*
 * Reads a version from a packed number or a text into four parts, compares versions part by part
 * and writes them back in either form. Parts the input does not give stay 0.
 */
#include "wx/app/VersionNumber.h"

#include <cwchar>
#include <tuple>

namespace {

// An empty piece reads as 0; a number beyond 32 bits keeps its low 32 bits.
std::uint32_t ReadPiece(const std::wstring& piece)
{
    std::uint32_t value = 0;
    for (wchar_t digit : piece) {
        value = value * 10U + static_cast<std::uint32_t>(digit - L'0');
    }
    return value;
}

}  // namespace

Version::Version(std::uint32_t packed) : major(0), minor(0), patch(0), build(0)
{
    if (packed == 0) {
        return;
    }
    int highest = 0;
    for (std::uint64_t power = 100; power <= packed; power *= 100) {
        ++highest;
    }
    std::uint32_t* parts[] = {&major, &minor, &patch, &build};
    for (int i = 0; i < 4; ++i) {
        const int exponent = highest - i;
        if (exponent < 0) {
            break;
        }
        std::uint64_t divisor = 1;
        for (int e = 0; e < exponent; ++e) {
            divisor *= 100;
        }
        *parts[i] = static_cast<std::uint32_t>((packed / divisor) % 100);
    }
}

Version::Version(const std::wstring& text) : major(0), minor(0), patch(0), build(0)
{
    std::wstring kept;
    for (wchar_t c : text.substr(0, text.find(L'-'))) {
        if ((c >= L'0' && c <= L'9') || c == L'.' || c == L'+') {
            kept += c;
        }
    }
    if (kept.empty()) {
        return;
    }
    const std::size_t plus = kept.find(L'+');
    const std::wstring dotted = kept.substr(0, plus);
    std::uint32_t* parts[] = {&major, &minor, &patch, &build};
    std::size_t start = 0;
    for (int i = 0; i < 4 && start <= dotted.size(); ++i) {
        const std::size_t dot = dotted.find(L'.', start);
        *parts[i] = ReadPiece(dotted.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start));
        if (dot == std::wstring::npos) {
            break;
        }
        start = dot + 1;
    }
    if (plus != std::wstring::npos) {
        const std::size_t next = kept.find(L'+', plus + 1);
        build = ReadPiece(kept.substr(plus + 1, next == std::wstring::npos ? std::wstring::npos : next - plus - 1));
    }
}

// The first part that differs decides, so 3.10.0 is above 3.9.9.
bool Version::operator>(const Version& other) const
{
    return std::tie(major, minor, patch, build) > std::tie(other.major, other.minor, other.patch, other.build);
}

std::wstring Version::ToString(const std::wstring& buildPrefix) const
{
    std::wstring text = L"v" + std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(patch);
    if (build != 0) {
        text += (buildPrefix.empty() ? std::wstring(L".") : buildPrefix) + std::to_wstring(build);
    }
    return text;
}

std::uint32_t Version::Packed() const
{
    return major * 1000000U + minor * 10000U + patch * 100U + build;
}
