// Small helpers shared by the descriptor and record tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "support/LogCapture.h"

namespace tavorin::test {

using Bytes = std::vector<unsigned char>;

inline std::string narrow(const std::wstring& text) { return utils::wstr2str(text); }

inline std::string hex(const Bytes& bytes)
{
    std::string text;
    for (const unsigned char byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += digits;
    }
    return text;
}

// Appends what `write` appends to an empty vector.
template <class Record>
Bytes bytesOf(const Record& record)
{
    Bytes bytes;
    record.GetBytes(bytes);
    return bytes;
}

// The message of the std::runtime_error that `action` throws; fails the test
// when it throws none.
inline std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    ADD_FAILURE() << "no std::runtime_error";
    return {};
}

// Whether some captured line's text contains `part`.
inline bool logged(LogCapture& log, const std::string& part)
{
    for (const auto& text : log.Texts()) {
        if (text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace tavorin::test
