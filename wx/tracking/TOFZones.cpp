/*
 * Converts distances to levels and colours, picture cells to zone numbers, sample counters to
 * picture numbers, and text to integers. The functions share no state and may be called in any
 * order. ZoneLevel and LevelColour belong together: the negative levels that one returns for
 * special readings get their own colours in the other.
 */
#include "wx/tracking/TOFZones.h"

#include <algorithm>
#include <cmath>

namespace tof {

std::uint32_t ZonesPerSide(unsigned zonesCode)
{
    switch (zonesCode) {
    case 0:
        return 4;
    case 1:
        return 8;
    default:
        return 0;
    }
}

int ZoneLevel(double value, std::uint32_t wordSize, std::int32_t min, std::int32_t max)
{
    // Floating point: a node may claim a word of 32 bits or more.
    if (wordSize > 0) {
        // For 16 bits the code is 32768, so truncated readings of magnitude 32767 to 32769 mean no
        // target, at either sign. This test must precede the one for negative values, which would
        // otherwise claim -32768. The cap at 1024 keeps the power finite.
        const double code = std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(wordSize, 1024)) - 1);
        if (std::fabs(std::fabs(std::trunc(value)) - code) <= 1.0) {
            return kNoTarget;
        }
    }
    if (value < 0.0) {
        return kNegativeReading;
    }
    // An empty or upside-down scale has no room for grey: every reading is past Max.
    if (max <= min) {
        return 255;
    }
    const double lowest = min;
    const double highest = max;
    // With a scale of 0 to 4000, a reading of 1000 gives 63.75 and so level 64.
    const double scaled = (std::clamp(value, lowest, highest) - lowest) / (highest - lowest) * 255.0;
    return static_cast<int>(std::round(scaled));
}

wxColour LevelColour(int level)
{
    if (level == kNoTarget) {
        return {220, 20, 60};
    }
    if (level < 0) {
        return {176, 196, 222};
    }
    const auto grey = static_cast<unsigned char>(std::min(level, 255));
    return {grey, grey, grey};
}

std::uint32_t ZoneIndex(std::uint32_t n, int rotate, bool flipHor, bool flipVer, std::uint32_t row,
                        std::uint32_t column)
{
    // Mirroring is the picture's last step, so it is undone first. With n = 4 and one quarter
    // turn, cell (0, 0) shows zone 12, the bottom-left one.
    const std::uint32_t cs = flipHor ? n - 1 - column : column;
    const std::uint32_t rs = flipVer ? n - 1 - row : row;
    switch (rotate) {
    case 1:
        return (n - 1 - cs) * n + rs;
    case 2:
        return (n - 1 - rs) * n + (n - 1 - cs);
    case 3:
        return cs * n + (n - 1 - rs);
    default:
        return rs * n + cs;
    }
}

std::uint32_t InterlacedPanel(std::uint32_t counter, std::uint32_t sensorCount, std::uint32_t interlacingFactor,
                              std::uint32_t mod)
{
    // A node's settings may carry 0 for either; it reads as "no interlacing" or "every sample".
    const std::uint64_t factor = std::max<std::uint32_t>(interlacingFactor, 1);
    const std::uint64_t divider = std::max<std::uint32_t>(mod, 1);
    // With 4 sensors, factor 2 and mod 3, a group holds 2 sensors: counters 1 to 3 give picture 0,
    // 4 to 6 give picture 2, and 7 starts over.
    const std::uint32_t groupSize = factor < sensorCount ? sensorCount / static_cast<std::uint32_t>(factor) : 1;
    // Counter 0 wraps to the largest value, as the node's own counter does.
    const std::uint32_t previous = counter - 1U;
    const auto group = static_cast<std::uint32_t>((previous % (factor * divider)) / divider);
    return group * groupSize;
}

std::optional<std::int64_t> ParseField(const wxString& text, std::int64_t lowest, std::int64_t highest)
{
    std::size_t position = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        position = 1;
    }
    // Rejects an empty text and a lone sign. At most 18 digits, leading zeros included, keep the
    // sum below within 64 bits.
    if (position == text.length() || text.length() - position > 18) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (; position < text.length(); ++position) {
        const wxUniChar digit = text[position];
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + static_cast<std::int64_t>(digit.GetValue() - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tof
