// Hexadecimal and Base64 text forms of bytes.
#pragma once

#include <string>
#include <vector>

namespace tavorin::utils {

// "[start,end) " followed by two upper-case digits per byte and a blank
// after every fourth byte; end 0 means the whole data.
const std::wstring toHex(const std::vector<unsigned char>& data, unsigned long start, unsigned long end);
const std::wstring toHex(const std::string& data, unsigned long start, unsigned long end);

// Bytes of a hexadecimal text, tolerant of the forms toHex writes; pairs
// that are not two hex digits are skipped. Never fails.
std::vector<unsigned char> fromHex(const std::wstring& text);

// Base64 of the text's UTF-8 form, padded with "=".
std::string encode64(const std::wstring& text);

// Wide text of Base64 over UTF-8, cut at the first NUL. Throws on a
// character outside the alphabet or a dangling single character.
std::wstring decode64(const std::string& text);

}  // namespace tavorin::utils
