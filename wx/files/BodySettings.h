// One segment of the body model of the 3-D orientation view: the node on
// it, its size and how the node is mounted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"

class BodySettings {
public:
    std::wstring name;
    std::uint32_t nodeID = 0;
    // In the units of the 3-D view.
    std::uint32_t length = 0;
    std::uint32_t width = 0;
    std::uint32_t depth = 0;
    // 0 as is, 1 turned 180 degrees about X, 2 about Y, 3 about Z.
    std::uint32_t orientation = 0;

    BodySettings() = default;
    BodySettings(std::wstring name, std::uint32_t nodeID, std::uint32_t length, std::uint32_t width,
                 std::uint32_t depth, std::uint32_t orientation);
    // Words of the text form; non-options and unknown options are ignored,
    // absent numbers give 0 and an absent name the empty name. A bad value
    // is logged as an error and thrown as a runtime_error
    // "BodySettings exception: ...".
    explicit BodySettings(const std::vector<std::wstring>& words);
    explicit BodySettings(const std::wstring& text);

    // "BodySettings --name='...' --nodeID=... --length=... --width=...
    // --depth=... --orientation=...".
    std::wstring ToString() const;
    void UpdateSettings(const BodySettings& other);

    static boost::program_options::options_description GetOptionDescription();
};
