// Fuzz target for the other-axis records (kind 22): a chain of power
// management, IO, GNSS, scheduler and time-of-flight descriptors, read from
// bytes (first byte even) or from text (odd); the rest is the record.
// Checks: RoundTrip.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RoundTrip.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SamplerConfig.h"

namespace {

using namespace tavorin;

struct Chain {
    static GenericSensorConfig Read(const std::uint8_t* data, std::size_t size)
    {
        return GenericSensorConfig(data, CONFIG_OTHER_AXIS, static_cast<unsigned>(size));
    }
    static GenericSensorConfig Parse(const std::wstring& text) { return GenericSensorConfig(text, CONFIG_OTHER_AXIS); }
    static std::vector<unsigned char> Write(const GenericSensorConfig& chain)
    {
        std::vector<unsigned char> bytes;
        chain.GetBytes(bytes);
        return bytes;
    }
    static void Use(const GenericSensorConfig& chain)
    {
        chain.ToSimpleString(100);
        for (const auto& descriptor : chain.descriptors) {
            descriptor->GetInstanceMask();
            if (const auto* config = dynamic_cast<const OtherAxisConfig*>(descriptor.get())) {
                if (const auto* sampled = dynamic_cast<const SamplerConfig*>(config->specificSensorSettings.get())) {
                    sampled->GetChannel();
                    sampled->GetMaxRate();
                }
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readOne<Chain>(data, size);
}
