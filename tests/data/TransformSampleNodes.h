// Nodes for transformer tests, made from synthetic version and serial-number
// responses and small configurations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace tavorin::test {

// A version response as a node sends it (layout with a 32-bit hardware type),
// raw payload included.
inline ServiceResponseGetVersion versionResponse(std::uint32_t hardware, std::uint8_t major = 1,
                                                 std::uint8_t minor = 0, std::uint8_t patch = 0)
{
    // The hardware type is written most significant byte first: 64 gives 0, 0, 0, 64 after the
    // leading byte. With the five zero bytes and the three version numbers the payload is 13 bytes
    // long, and each position has to stay as it is for the fields to be found.
    const std::vector<unsigned char> payload = {0x40,
                                                static_cast<unsigned char>(hardware >> 24),
                                                static_cast<unsigned char>(hardware >> 16),
                                                static_cast<unsigned char>(hardware >> 8),
                                                static_cast<unsigned char>(hardware),
                                                0, 0, 0, 0, 0,
                                                major, minor, patch};
    return ServiceResponseGetVersion(payload.data(), 0, static_cast<unsigned>(payload.size()));
}

// Writes the serial number as eight bytes, most significant first: 0x5A5A0201 gives four zero
// bytes, then 5A 5A 02 01. The shift is signed so that the loop ends when it falls from 0 to -8.
inline ServiceResponseGetSerialNr serialResponse(std::uint64_t serial)
{
    std::vector<unsigned char> payload;
    for (int shift = 56; shift >= 0; shift -= 8) {
        payload.push_back(static_cast<unsigned char>(serial >> shift));
    }
    return ServiceResponseGetSerialNr(payload.data(), 0, static_cast<unsigned>(payload.size()));
}

// The fields are narrower than the parameters, so nSlots keeps its low 8 bits and slotFrequency
// its low 16: 256 slots would be stored as 0.
inline std::shared_ptr<TavorinConfig> radioConfig(unsigned nSlots = 40, unsigned slotFrequency = 2000,
                                                  unsigned version = 1)
{
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = static_cast<std::uint8_t>(nSlots);
    radio->slotFrequency = static_cast<std::uint16_t>(slotFrequency);
    radio->radioConfigVersion = version;
    auto config = std::make_shared<TavorinConfig>();
    config->AddConfig(radio);
    return config;
}

// Returns the bare record, so a test can add it to a larger configuration or pass it on alone to
// change only the rate.
inline std::shared_ptr<GlobalSamplingConfig> globalRecord(unsigned freq = 200, unsigned frameSize = 4)
{
    auto global = std::make_shared<GlobalSamplingConfig>();
    global->freq = static_cast<std::uint16_t>(freq);
    global->frameSize = static_cast<std::uint8_t>(frameSize);
    return global;
}

// Radio and global sampling records: what a node needs for valid timing.
inline std::shared_ptr<TavorinConfig> timedConfig(unsigned nSlots = 40, unsigned freq = 200)
{
    // With the default arguments the two records agree: 2000 / 40 and 200 / 4 both give 50.
    auto config = radioConfig(nSlots);
    config->AddConfig(globalRecord(freq));
    return config;
}

// Valid timing and one accelerometer on sampling channel 2.
inline std::shared_ptr<TavorinConfig> accelerometerConfig()
{
    auto config = timedConfig();
    auto triple = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    auto accelerometer = std::make_shared<TripleAxisConfig>(0, 1, 0);
    accelerometer->samplingChannel = 2;
    triple->descriptors = {accelerometer};
    config->AddConfig(triple);
    return config;
}

}  // namespace tavorin::test
