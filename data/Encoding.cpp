/*
 * Converts bytes to readable hex and back, and wide text to Base64 and back. Both toHex overloads
 * share one template, and fromHex skips the range prefix it writes, so a dump can be read back.
 * The Base64 pair goes through a narrow string, with Boost iterators regrouping the bits between
 * eight and six.
 */
#include "data/Encoding.h"

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/transform_width.hpp>

#include <cwchar>
#include <stdexcept>

#include "data/Strings.h"

namespace tavorin::utils {
namespace {

template <class Bytes>
std::wstring hexText(const Bytes& data, unsigned long start, unsigned long end)
{
    const unsigned long size = data.size();
    // An end of 0 means the whole data, and a larger end is cut to the size. If start is not below
    // stop, only the prefix is written. The bytes 01 AB give "[0,2) 01AB", with a space after each
    // fourth byte.
    const unsigned long stop = end == 0 ? size : std::min(end, size);
    std::wstring text = L"[" + std::to_wstring(start) + L"," + std::to_wstring(stop) + L") ";
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    for (unsigned long i = start; i < stop; ++i) {
        // Without the cast a negative char would index before the digit table.
        const auto byte = static_cast<unsigned char>(data[i]);
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
        if ((i - start) % 4 == 3) {
            text.push_back(L' ');
        }
    }
    return text;
}

int hexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

}  // namespace

const std::wstring toHex(const std::vector<unsigned char>& data, unsigned long start, unsigned long end)
{
    return hexText(data, start, end);
}

const std::wstring toHex(const std::string& data, unsigned long start, unsigned long end)
{
    return hexText(data, start, end);
}

std::vector<unsigned char> fromHex(const std::wstring& text)
{
    std::wstring digits = text;
    trim(digits);
    if (hasPrefix(digits, L"[")) {
        // Without a closing parenthesis nothing is cut, and the bracket later spoils the pair it
        // falls into.
        const auto close = digits.find(L')');
        if (close != std::wstring::npos) {
            digits.erase(0, close + 1);
        }
    }
    if (hasPrefix(digits, L"0x") || hasPrefix(digits, L"0X")) {
        digits.erase(0, 2);
    }
    std::wstring compact;
    compact.reserve(digits.size());
    for (const wchar_t c : digits) {
        if (!std::iswspace(static_cast<wint_t>(c))) {
            compact.push_back(c);
        }
    }
    // An odd count gets a leading zero, so ABC reads as 0A BC.
    if (compact.size() % 2 != 0) {
        compact.insert(compact.begin(), L'0');
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(compact.size() / 2);
    for (std::size_t i = 0; i < compact.size(); i += 2) {
        const int high = hexDigit(compact[i]);
        const int low = hexDigit(compact[i + 1]);
        // A pair with a character that is no hex digit is skipped whole and without an error: 12G4
        // yields only 0x12.
        if (high >= 0 && low >= 0) {
            bytes.push_back(static_cast<unsigned char>(high * 16 + low));
        }
    }
    return bytes;
}

std::string encode64(const std::wstring& text)
{
    using namespace boost::archive::iterators;
    using Encoder = base64_from_binary<transform_width<std::string::const_iterator, 6, 8>>;
    const std::string bytes = wstr2str(text);
    std::string encoded(Encoder(bytes.begin()), Encoder(bytes.end()));
    // The iterators write no padding. One byte left over in the last group needs two signs, two
    // bytes need one, and a full group none.
    encoded.append((3 - bytes.size() % 3) % 3, '=');
    return encoded;
}

std::wstring decode64(const std::string& text)
{
    using namespace boost::archive::iterators;
    using Decoder = transform_width<binary_from_base64<std::string::const_iterator>, 8, 6>;
    // Six bits cannot fill a byte, so such a length is rejected before decoding.
    if (text.size() % 4 == 1) {
        throw std::invalid_argument("decode64: a Base64 group of one character");
    }
    // Every character carries six bits; only whole bytes are kept.
    const std::size_t byteCount = text.size() * 6 / 8;
    std::string bytes;
    bytes.reserve(byteCount);
    Decoder decoder(text.begin());
    // Counting bytes stops the decoder before it would need characters past the end of the text.
    for (std::size_t i = 0; i < byteCount; ++i, ++decoder) {
        bytes.push_back(static_cast<char>(*decoder));
    }
    std::wstring decoded = str2wstr(bytes);
    // Boost decodes = as zero bits, so padding arrives as NUL characters: QQ== gives A and two
    // NULs. The cut removes them, and also everything after a NUL that was part of the encoded
    // text.
    const auto nul = decoded.find(L'\0');
    if (nul != std::wstring::npos) {
        decoded.erase(nul);
    }
    return decoded;
}

}  // namespace tavorin::utils
