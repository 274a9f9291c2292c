// Text helpers shared by the whole system. Wide strings hold Unicode code
// points; narrow strings hold bytes, UTF-8 where text is meant.
#pragma once

#include <string>

namespace tavorin::utils {

void toLower(std::wstring& text);
void toUpper(std::wstring& text);

void trim(std::string& text);
void trim(std::wstring& text);

bool hasPrefix(const std::string& text, const std::string& prefix);
bool hasPrefix(const std::wstring& text, const std::wstring& prefix);
bool hasSuffix(const std::string& text, const std::string& suffix);
bool hasSuffix(const std::wstring& text, const std::wstring& suffix);

void replaceAll(std::string& text, const std::string& from, const std::string& to);
void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

// UTF-8 form; a text holding a character UTF-8 cannot carry falls back to
// one byte per character (its low eight bits).
std::string wstr2str(const std::wstring& text);
// Decodes UTF-8; bytes that are not valid UTF-8 fall back to one character
// per byte.
std::wstring str2wstr(const std::string& text);

std::wstring boolToString(bool value);
std::wstring boolToYesNo(bool value);

// numerator / denominator with at most two decimals and no trailing zeros;
// 0 when the denominator is 0.
std::wstring sampleRateToString(unsigned numerator, unsigned denominator);

// Quotes a value for a text form: 'value' with \ before ' " and \.
std::wstring escapeVmString(const std::wstring& value);

}  // namespace tavorin::utils
