// Whether a text has a given shape, character by character: in the shape,
// '9' stands for a decimal digit, 'x' for a lower-case hexadecimal digit,
// 'a' for a lower-case and 'A' for an upper-case letter; any other character
// stands for itself. (Cheaper to build than <regex>.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace tavorin::test {

inline bool HasShape(const std::string& text, const std::string& shape)
{
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool fits = false;
        switch (shape[i]) {
        case '9':
            fits = c >= '0' && c <= '9';
            break;
        case 'x':
            fits = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            break;
        case 'a':
            fits = c >= 'a' && c <= 'z';
            break;
        case 'A':
            fits = c >= 'A' && c <= 'Z';
            break;
        default:
            fits = c == shape[i];
            break;
        }
        if (!fits) {
            return false;
        }
    }
    return true;
}

// How many of the texts (log lines, say) start with the prefix.
inline std::size_t countStartingWith(const std::vector<std::string>& texts, const std::string& prefix)
{
    return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(),
                                                  [&](const std::string& text) { return text.rfind(prefix, 0) == 0; }));
}

// Whether one of the texts is exactly `text`.
inline bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace tavorin::test
