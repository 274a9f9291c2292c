// Small helpers shared by the descriptor and record tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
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

// Gives a descriptor a payload of its defaults, to be edited.
template <class Settings, class Descriptor>
std::shared_ptr<Settings> settingsOf(Descriptor& descriptor)
{
    auto settings = std::make_shared<Settings>();
    descriptor.specificSensorSettings = settings;
    return settings;
}

// Appends what a payload (a SpecificSensorSettings) appends to an empty vector.
template <class Payload>
Bytes payloadBytes(const Payload& payload)
{
    Bytes bytes;
    payload.GetBytes(bytes, 0);
    return bytes;
}

// The first `count` bytes in storage of exactly that size, so that a read
// past them is caught.
inline std::unique_ptr<unsigned char[]> exactCopy(const Bytes& bytes, std::size_t count)
{
    auto copy = std::make_unique<unsigned char[]>(count + 1);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), copy.get());
    return copy;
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
