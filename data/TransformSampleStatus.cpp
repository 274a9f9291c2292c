/*
 * Turns a node's status readings into a map from measurement id to a scaled value and its raw
 * bits. Version 0 is three bytes in fixed order, while version 1 items carry their id in the top
 * four bits. The caller passes the factors, for which GetStatusConversionValues has a list per
 * version.
 */
#include "data/TransformSample.h"

namespace tavorin {
namespace {

constexpr std::uint32_t kLastKnownId = STATUS_CHARGE_CURRENT;
constexpr std::uint32_t kSignBit = 0x800;
constexpr std::uint32_t kExternalInputPresent = 5;

// A reading without its factor stays unscaled rather than reading past the list.
double scaled(double value, const std::vector<double>& factors, std::size_t index)
{
    return index < factors.size() ? value * factors[index] : value;
}

// What the 12 raw bits of a version-1 item mean for each id.
double decodeV1(std::uint32_t id, std::uint32_t raw)
{
    switch (id) {
    case STATUS_TEMP_INSIDE:
    case STATUS_TEMP_AMBIENT:
    case STATUS_CHARGE_CURRENT:
        // Sign extension from 12 bits: raw 0xFFF is 4095 - 4096 = -1.
        return (raw & kSignBit) != 0 ? static_cast<double>(static_cast<std::int32_t>(raw) - 0x1000)
                                     : static_cast<double>(raw);
    case STATUS_POWER_INPUT_PRESENT:
        // Any nonzero low byte counts as present; the upper four bits are ignored.
        return (raw & 0xFF) != 0 ? kExternalInputPresent : 0;
    case STATUS_POWER_INPUT_VOLTAGE:
        return raw & 0xFF;
    default:
        return raw;
    }
}

}  // namespace

std::vector<double> TransformSample::GetStatusConversionValues(StatusConfigVersion version)
{
    switch (version) {
    case STATUS_CONFIG_V0:
        // battery, temperature, external input
        return {0.02, 0.5, 0.1};
    case STATUS_CONFIG_V1:
        // by measurement id 0-7
        return {0.005, 0.025, 0.0635, 0.0635, 1.0, 0.5, 0.005, 0.005};
    default:
        return {};
    }
}

StatusMeasurementID TransformSample::GetStatusMeasurementID(const std::uint8_t* item)
{
    return static_cast<StatusMeasurementID>(item[0] >> 4);
}

std::uint32_t TransformSample::GetStatusMeasurementLength(StatusMeasurementID id)
{
    // Ids above the last known one count as a single byte.
    return id <= kLastKnownId ? 2 : 1;
}

void TransformSample::ParseStatusV0Data(const std::uint8_t* readings, const std::vector<double>& factors,
                                        std::map<StatusMeasurementID, StatusValue>& status)
{
    // The order matches both the bytes and the version-0 factors.
    const StatusMeasurementID ids[] = {STATUS_BAT_VOLTAGE, STATUS_TEMP_INSIDE, STATUS_POWER_INPUT_PRESENT};
    for (std::size_t position = 0; position < 3; ++position) {
        const std::uint32_t raw = readings[position];
        status[ids[position]] = StatusValue{false, scaled(raw, factors, position), raw};
    }
}

void TransformSample::ParseStatusV1Data(const std::uint8_t* item, const std::vector<double>& factors,
                                        std::map<StatusMeasurementID, StatusValue>& status)
{
    const StatusMeasurementID id = GetStatusMeasurementID(item);
    // Returns before item[1] is read, because such an item is only one byte long.
    if (id > kLastKnownId) {
        return;
    }
    // Bytes 0x1A 0x34 give id 1 and raw 0xA34, which is 2612.
    const std::uint32_t raw = (std::uint32_t{item[0] & 0x0Fu} << 8) | item[1];
    status[id] = StatusValue{true, scaled(decodeV1(id, raw), factors, id), raw};
}

}  // namespace tavorin
