// The user's conversion factors of a data-acquisition node's channels take
// effect as custom sampling channels: copies of the node's reported channel
// descriptions with the factor of each channel that has one multiplied in.
#include <bitset>

#include "data/DeviceInfo.h"
#include "data/config/ConfigChannel.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr unsigned kConversionDaqSensor = 2;
constexpr unsigned kConversionChannelsPerDescription = 8;

bool IsDaqChannel(const tavorin::Channel& channel)
{
    return channel.configType == tavorin::CONFIG_SINGLE_AXIS && channel.sensorID == kConversionDaqSensor;
}

}  // namespace

// Everything is resolved on `port`: the factors and the library's custom
// channels are kept under the serial number of the node on that port, which
// need not be the selected one.
void SensorConfigNoviceDialog::UpdateVyraConversion(const wxString& port, unsigned nodeID)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, nodeID);
    const NodeInfo& node = m_mainFrame->GetConfig().GetNodeInfo(nodeID, info.serialNr);

    std::map<unsigned, tavorin::Channel> wanted;
    const NodeConfigs& received = m_receivedConfigs[port];
    if (const auto config = received.find(nodeID); config != received.end() && !node.conversions.empty()) {
        const std::map<unsigned, tavorin::Channel> channels = config->second.GetChannelMap();
        for (const auto& [index, factor] : node.conversions) {
            if (index >= kConversionChannelsPerDescription) {
                continue;
            }
            for (const auto& [number, channel] : channels) {
                if (!IsDaqChannel(channel) || (channel.instanceMask & (1u << index)) == 0) {
                    continue;
                }
                // The channel's place among the ones the description carries.
                const std::size_t position = std::bitset<8>(channel.instanceMask & ((1u << index) - 1)).count();
                if (position >= channel.conversionFactors.size()) {
                    continue;
                }
                auto entry = wanted.try_emplace(number, channel).first;
                // From the reported factor, so that factors never compound.
                entry->second.conversionFactors[position] = channel.conversionFactors[position] * factor;
            }
        }
    }

    for (const auto& [number, channel] : GetGuiLibrary().CustomChannelGet(info.serialNr)) {
        if (const auto same = wanted.find(number); same != wanted.end() && same->second == channel) {
            wanted.erase(same);
        } else if (IsDaqChannel(channel)) {
            RemoveCustomChannel(port, nodeID, static_cast<int>(number));
        }
    }
    for (const auto& [number, channel] : wanted) {
        AddCustomChannel(port, nodeID, static_cast<int>(number), channel);
    }
}
