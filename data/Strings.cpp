/*
 * Implements the text helpers for trimming, matching, replacing, changing case, converting and
 * formatting. Templates in the unnamed namespace do the work once for narrow and wide strings, and
 * the public overloads only forward to them. wstr2str and str2wstr belong together: both try
 * strict UTF-8 first and, if that fails anywhere, redo the whole text with one byte per character,
 * so a result never mixes the two forms. Changing one fallback without the other breaks the round
 * trip of bytes that are not UTF-8.
 */
#include "data/Strings.h"
#include "data/TextEscape.h"

#include <cstdint>
#include <cwchar>
#include <locale>

namespace tavorin::utils {
namespace {

// The six characters of the C library's narrow white-space class; wide
// characters outside that set are never white space.
template <class Char>
bool isBlank(Char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <class Text>
void trimText(Text& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) {
        ++begin;
    }
    std::size_t end = text.size();
    // The bound is begin, not 0: for a text of blanks alone both indexes meet at its end and the
    // result is empty.
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    text = text.substr(begin, end - begin);
}

template <class Text>
bool startsWith(const Text& text, const Text& prefix)
{
    // The size test rules out a longer prefix; an empty prefix matches every text.
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

template <class Text>
bool endsWith(const Text& text, const Text& suffix)
{
    // The size test must come first: the subtraction is unsigned and would wrap for a suffix
    // longer than the text, making compare throw.
    return suffix.size() <= text.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

template <class Text>
void replaceText(Text& text, const Text& from, const Text& to)
{
    // An empty pattern is found at every position without moving forward, so the loop below would
    // never end.
    if (from.empty()) {
        return;
    }
    // Building a new string keeps inserted text from being searched again: replacing "a" with "aa"
    // in "aba" gives "aabaa" and stops.
    Text result;
    std::size_t position = 0;
    for (std::size_t found = text.find(from); found != Text::npos; found = text.find(from, position)) {
        result.append(text, position, found - position);
        result.append(to);
        position = found + from.size();
    }
    result.append(text, position, Text::npos);
    // The input stays unchanged until this swap, so from or to may refer to the same string as
    // text.
    text.swap(result);
}

bool isEncodable(wchar_t c)
{
    // The cast turns a negative wchar_t into a value far above 0x10FFFF, so the one comparison
    // rejects it too.
    const auto code = static_cast<std::uint32_t>(c);
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// Expects a code that isEncodable accepted and does not check again. U+20AC takes the three-byte
// branch: 0xE2, 0x82, 0xAC.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool decodeUtf8(const std::string& text, std::wstring& out)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        std::size_t extra = 0;
        // The smallest code that needs this many bytes. 0xC0 0x80 decodes to 0, which is below
        // 0x80, and is therefore refused as overlong.
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) in lead position, or 0xF8 and above.
            return false;
        }
        // Catches a character cut off by the end of the text before the loop reads past it. As i
        // is below the size, the subtraction cannot wrap.
        if (text.size() - i - 1 < extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        // One element takes the whole code point; no surrogate pairs are written. Characters
        // appended before a later failure stay in out, so the caller has to discard them.
        out.push_back(static_cast<wchar_t>(code));
        i += extra + 1;
    }
    return true;
}

}  // namespace

void toLower(std::wstring& text)
{
    // Takes the global C++ locale in force at the time of the call. The mapping is one character
    // to one character, in place, so the length stays the same.
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
    facet.tolower(text.data(), text.data() + text.size());
}

void toUpper(std::wstring& text)
{
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
    facet.toupper(text.data(), text.data() + text.size());
}

void trim(std::string& text) { trimText(text); }
void trim(std::wstring& text) { trimText(text); }

bool hasPrefix(const std::string& text, const std::string& prefix) { return startsWith(text, prefix); }
bool hasPrefix(const std::wstring& text, const std::wstring& prefix) { return startsWith(text, prefix); }
bool hasSuffix(const std::string& text, const std::string& suffix) { return endsWith(text, suffix); }
bool hasSuffix(const std::wstring& text, const std::wstring& suffix) { return endsWith(text, suffix); }

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    replaceText(text, from, to);
}

void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    replaceText(text, from, to);
}

std::string wstr2str(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (!isEncodable(c)) {
            // One character that cannot be encoded drops the UTF-8 gathered so far and starts over
            // from the first character.
            std::string lowBytes;
            lowBytes.reserve(text.size());
            for (const wchar_t each : text) {
                lowBytes.push_back(static_cast<char>(static_cast<std::uint32_t>(each) & 0xFF));
            }
            return lowBytes;
        }
        appendUtf8(out, static_cast<std::uint32_t>(c));
    }
    return out;
}

std::wstring str2wstr(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    if (decodeUtf8(text, out)) {
        return out;
    }
    // The failed decoding may have left the characters before the bad byte in out.
    out.clear();
    // Read as signed, bytes 0x80-0xFF become characters no encoder accepts,
    // so wstr2str's fallback writes the very same bytes back.
    for (const char byte : text) {
        out.push_back(static_cast<wchar_t>(static_cast<signed char>(byte)));
    }
    return out;
}

std::wstring boolToString(bool value) { return value ? L"true" : L"false"; }

std::wstring boolToYesNo(bool value) { return value ? L"yes" : L"no"; }

std::wstring sampleRateToString(unsigned numerator, unsigned denominator)
{
    const double rate = denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
    // The largest rate, 4294967295.00, needs 13 characters.
    wchar_t buffer[32];
    const int written = std::swprintf(buffer, sizeof buffer / sizeof buffer[0], L"%.2lf", rate);
    // swprintf reports failure with a negative number, which becomes an empty text here.
    std::wstring text(buffer, written > 0 ? static_cast<std::size_t>(written) : 0);
    // The format always writes two decimals, so the decimal point keeps this loop away from the
    // zeros of the whole part: "100.00" becomes "100." and then "100", while "12.50" becomes
    // "12.5".
    while (!text.empty() && text.back() == L'0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == L'.') {
        text.pop_back();
    }
    return text;
}

std::wstring escapeVmString(const std::wstring& value)
{
    std::wstring quoted;
    // Room for the two quotes; added backslashes may still make the string grow.
    quoted.reserve(value.size() + 2);
    quoted.push_back(L'\'');
    for (const wchar_t c : value) {
        // Escaping the backslash as well keeps the form reversible: it's becomes 'it\'s'.
        if (c == L'"' || c == L'\'' || c == L'\\') {
            quoted.push_back(L'\\');
        }
        quoted.push_back(c);
    }
    quoted.push_back(L'\'');
    return quoted;
}

// Makes control characters visible: a tab becomes \x09. Backslashes are doubled so that a literal
// \x09 in the value stays distinct from an escaped tab. Where wchar_t is signed, the negative
// characters of str2wstr's fallback also pass the "below 0x20" test and show their original byte,
// such as \xff.
std::wstring escapeControls(const std::wstring& value)
{
    static const wchar_t kHexDigits[] = L"0123456789abcdef";
    std::wstring safe;
    safe.reserve(value.size());
    for (const wchar_t c : value) {
        if (c == L'\\') {
            safe += L"\\\\";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            safe += L"\\x";
            safe.push_back(kHexDigits[(c >> 4) & 0xF]);
            safe.push_back(kHexDigits[c & 0xF]);
        } else {
            safe.push_back(c);
        }
    }
    return safe;
}

}  // namespace tavorin::utils
