// A four-part version number of the program, the serial driver or a node's
// firmware, as the update check compares them.
#pragma once

#include <cstdint>
#include <string>

class Version {
public:
    // Base 100: the four highest digit pairs are major, minor, patch, build.
    explicit Version(std::uint32_t packed);
    // "3.8.1.4 (master-1a2b)", "v1.2.3+45": everything from the first "-"
    // is dropped, characters other than digits, "." and "+" are removed.
    explicit Version(const std::wstring& text);

    bool operator>(const Version& other) const;
    // "v1.2.3" and, when build is not 0, the prefix ("." when empty) and the build.
    std::wstring ToString(const std::wstring& buildPrefix) const;
    // major * 1000000 + minor * 10000 + patch * 100 + build.
    std::uint32_t Packed() const;

    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t patch;
    std::uint32_t build;
};
