// Fuzz target for the data header's item list with the sample blocks it
// holds, and for the source information record. The first byte picks QDP or
// QDP2 (bit 0), a legacy node (bit 1), the sample counter (bit 2) and the
// channel map (bits 3-5); the rest is the item list, which is also decoded
// as source information. Every position returned must lie within the range.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"

namespace {

constexpr unsigned kNode = 9;
constexpr std::uint64_t kSerial = 0x5A5D0001;
constexpr auto kCustom = static_cast<tavorin::ConfigType>(24);

tavorin::Channel channel(std::uint8_t wordSize, unsigned values, tavorin::ConfigType type, std::uint8_t disabled)
{
    tavorin::Channel made(wordSize, values, type, 1, 0, disabled);
    made.sensorResolution = wordSize;
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    const auto end = static_cast<unsigned>(bytes.size());

    TransformSample ts(L"fuzz", ConnectionType{});
    const std::uint8_t serial[] = {0, 0, 0, 0, 0x5A, 0x5D, 0, 1};
    ts.setSerialInfo(kNode, ServiceResponseGetSerialNr(serial, 0, sizeof(serial)));
    if (choice & 2) {
        const std::uint8_t version[] = {0x40, 0, 0, 0, 6, 0, 0, 0, 0, 0, 1, 0, 0};
        ts.setServiceInfo(kNode, ServiceResponseGetVersion(version, 0, sizeof(version)));
    }
    ts.setUseSampleCount(kNode, (choice & 4) != 0);
    TransformSample::CustomChannelRemove(kSerial, -1);
    const unsigned map = (choice >> 3) & 7;
    if (map & 1) {
        TransformSample::CustomChannelAdd(kSerial, 0, channel(16, 3, CONFIG_TRIPLE_AXIS, 0b010));
    }
    if (map & 2) {
        TransformSample::CustomChannelAdd(kSerial, 1, channel(16, 0, CONFIG_STATUS, 0));
    }
    if (map & 4) {
        TransformSample::CustomChannelAdd(kSerial, 2, channel(24, 2, kCustom, 0b1000));
        TransformSample::CustomChannelAdd(kSerial, 3, channel(8, 4, CONFIG_IMA, 0));
    }

    std::vector<Sample> samples;
    std::vector<TavorinConfig> configs;
    std::vector<TavorinCommands> commands;
    const unsigned stopped = DataProtocolHeader::parse(bytes, 0, end, (choice & 1) ? QDP2 : QDP, kNode, 1, ts,
                                                       samples, configs, commands);
    if (stopped > end) {
        __builtin_trap();
    }

    LogWriterSourceInfo info;
    try {
        if (DataProtocolHeader::decodeInfo(bytes, 0, end, info) > end) {
            __builtin_trap();
        }
    } catch (const std::exception&) {
        // Text that is not Base64 is refused.
    }
    TransformSample::CustomChannelRemove(kSerial, -1);
    return 0;
}
