// Turns the items decoded from one data source into samples.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "data/Sample.h"
#include "data/config/StatusConfig.h"

namespace tavorin {

class TransformSample {
public:
    // Factors that turn raw status measurements into physical values: for
    // version 0 one per fixed reading byte, for version 1 one per measurement
    // id; none for any other version.
    static std::vector<double> GetStatusConversionValues(StatusConfigVersion version);

    // The measurement a version-1 status item carries: the high 4 bits of its
    // first byte.
    static StatusMeasurementID GetStatusMeasurementID(const std::uint8_t* item);
    // Bytes of a version-1 status item: 2 for the known ids 0-7, 1 otherwise.
    static std::uint32_t GetStatusMeasurementLength(StatusMeasurementID id);
    // Sets battery, inside temperature and external input from the three
    // version-0 reading bytes; other entries stay.
    static void ParseStatusV0Data(const std::uint8_t* readings, const std::vector<double>& factors,
                                  std::map<StatusMeasurementID, StatusValue>& status);
    // Sets the entry of one 2-byte version-1 item (12-bit raw value); an
    // unknown id changes nothing.
    static void ParseStatusV1Data(const std::uint8_t* item, const std::vector<double>& factors,
                                  std::map<StatusMeasurementID, StatusValue>& status);
};

}  // namespace tavorin
