// The arithmetic of the time-of-flight pictures, free of any window: the
// grey level of a distance, the zone a picture cell shows, the picture a
// sample of an interlaced node belongs to, and the number rules of the
// viewer's fields.
#pragma once

#include <cstdint>
#include <optional>

#include <wx/colour.h>
#include <wx/string.h>

namespace tof {

// Levels other than the grey scale 0 to 255.
constexpr int kNoTarget = -1;
constexpr int kNegativeReading = -2;

// How a node lays out its time-of-flight values in its samples.
struct SensorLayout {
    bool layoutValid = false;
    bool packedFrames = false;
    std::uint32_t mod = 0;
    std::uint32_t samplingChannel = 0;
    std::uint32_t wordSize = 0;
    std::uint32_t sensorCount = 0;
    std::uint32_t interlacingFactor = 0;
    std::uint32_t zoneRows = 0;
    std::uint32_t zoneCols = 0;
};

// The zones per side for a descriptor's `zones` code: 4, 8, or 0 for a code it does not know.
std::uint32_t ZonesPerSide(unsigned zonesCode);

// The level of one reading: kNoTarget for the sensor's codes at the ends of
// a signed word, kNegativeReading below 0, else the grey level between
// `min` (0) and `max` (255). A word size of 0 has no such codes.
int ZoneLevel(double value, std::uint32_t wordSize, std::int32_t min, std::int32_t max);

// The colour a picture cell of `level` gets.
wxColour LevelColour(int level);

// The zone shown in display row `row`, column `column` of an n x n picture
// turned clockwise by `rotate` quarter turns (any value but 1 to 3 is none),
// then mirrored.
std::uint32_t ZoneIndex(std::uint32_t n, int rotate, bool flipHor, bool flipVer, std::uint32_t row,
                        std::uint32_t column);

// The picture that an interlaced sample with `counter` fills: its group's first sensor.
std::uint32_t InterlacedPanel(std::uint32_t counter, std::uint32_t sensorCount, std::uint32_t interlacingFactor,
                              std::uint32_t mod);

// The whole text as a decimal integer within [lowest, highest], else nothing.
std::optional<std::int64_t> ParseField(const wxString& text, std::int64_t lowest, std::int64_t highest);

}  // namespace tof
