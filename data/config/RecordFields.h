// What several fixed-length records share: calibration scales in signed
// Q11, the check of a record's version byte and the channel a streaming
// record announces.
#pragma once

#include <utility>

#include "data/Bytes.h"
#include "data/config/ConfigChannel.h"
#include "dll/DebugLog.h"

namespace tavorin {

// A calibration scale travels as a signed 16-bit number with 11 fraction
// bits: -16 up to just below 16.
constexpr int kScaleFractionBits = 11;
constexpr float kLowestScale = -16.0f;
// The largest single-precision value below 16, so that every scale a text
// form accepts fits the wire field.
constexpr float kHighestScale = 15.999999f;

inline float readScale(const unsigned char* bytes)
{
    return utils::FixedPointToFloat(utils::getSigned(bytes, 16), kScaleFractionBits);
}

inline void writeScale(unsigned char* bytes, float scale)
{
    utils::setSigned(bytes, utils::FloatToFixedPoint(scale, kScaleFractionBits), 16);
}

// A record whose version is above the highest one this system reads logs
// "Unsupported <record> configuration version: <version>, max=<highest>" at
// level 0 from source and throws "Unsupported <record> configuration version".
void checkRecordVersion(const char* record, unsigned version, unsigned highest, const debug::Source& source);

// The pair a streaming record answers for its channel: the sampling channel's
// number and its layout, logged at level 1 from source as
// "<number> => <channel's text form>".
std::pair<unsigned int, Channel> announceChannel(unsigned int number, const Channel& channel,
                                                 const debug::Source& source);

}  // namespace tavorin
