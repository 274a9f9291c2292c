// Sampling-channel services of the pages: the library's custom channels of a
// node, the channel of an analog-input group, and the data-acquisition
// channel entries found or made in order.
#include "wx/sensors/SensorSettingsBase.h"

#include <algorithm>
#include <bitset>
#include <set>

#include <wx/msgdlg.h>

#include "data/DeviceInfo.h"
#include "data/config/ADC2Config.h"
#include "dll/VyraChannelEdit.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/frame/TavorinStudio.h"

namespace {

// The search for a free channel starts at 1, so it never hands out channel 0. A matching group
// that already sits on channel 0 can still be reused.
constexpr unsigned kFirstGroupChannel = 1;
// The largest number that fits the eight-bit channel field of a group. The bitset of taken
// channels is sized from it as well.
constexpr unsigned kLastGroupChannel = 255;

// The settings two groups must have in common to share one sampling channel. The adoptMod flag is
// not among them, so groups that differ in nothing else still match.
struct GroupSettings {
    bool enableSampling;
    bool enableTransmit;
    bool enableLogging;
    unsigned mod;
    int wordSize;

    // The divider is compared at full width: a requested 65537 does not match a group with divider
    // 1, although a cast to sixteen bits would make the two equal.
    bool Matches(const tavorin::ADCGroupDescriptor& group) const
    {
        return group.enableSampling == enableSampling && group.enableTransmit == enableTransmit &&
               group.enableLogging == enableLogging && unsigned{group.mod} == mod &&
               int{group.wordSize} == wordSize;
    }
};

// The channels one node of the change has taken, and its analog-input groups.
class NodeChannels {
public:
    explicit NodeChannels(const tavorin::TavorinConfig& working) : m_groups(working.GetADC2Config().groups)
    {
        // Numbers above 255 are skipped because std::bitset::set throws for a position outside its
        // range.
        for (const auto& entry : working.GetChannelMap()) {
            if (entry.first <= kLastGroupChannel) {
                m_taken.set(entry.first);
            }
        }
        // The groups' channels count as taken whether or not the channel map lists them. Usable
        // then opens such a channel again for a request with the same settings.
        for (const tavorin::ADCGroupDescriptor& group : m_groups) {
            m_taken.set(group.samplingChannel);
        }
    }

    // A free channel, or one that carries a group of these very settings.
    bool Usable(unsigned channel, const GroupSettings& settings) const
    {
        // With a group of divider 4 on channel 5, a request for divider 8 is refused there, and
        // one for divider 4 with equal flags and word size is accepted. A taken channel without a
        // matching group is refused for any request.
        return !m_taken.test(channel) || std::any_of(m_groups.begin(), m_groups.end(), [&](const auto& group) {
                   return group.samplingChannel == channel && settings.Matches(group);
               });
    }

private:
    std::bitset<kLastGroupChannel + 1> m_taken;
    // Held by reference, not copied: the list must outlive this object and stay unchanged while it
    // is in use.
    const std::vector<tavorin::ADCGroupDescriptor>& m_groups;
};

// Accepts null, so that the result of a node lookup can be passed in unchecked.
bool HasADC2(const tavorin::TavorinConfig* config)
{
    return config != nullptr && config->HasConfig(tavorin::CONFIG_ADC2);
}

}  // namespace

// The library keeps custom channels by serial number, so the node ID is first resolved to the
// device on the current port.
std::map<unsigned, tavorin::Channel> SensorConfigDialog::GetCustomChannel(unsigned nodeID)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(CurrentPort(), nodeID);
    return GetGuiLibrary().CustomChannelGet(info.serialNr);
}

// The case of a change that is built for the shown node and applied to that node alone. Returns -1
// when no node is selected.
int SensorConfigDialog::GetADC2GroupChannel(tavorin::ADC2Config& record, bool enableSampling, bool enableTransmit,
                                            bool enableLogging, unsigned mod, int wordSize) const
{
    unsigned shown = kAllNodes;
    if (!GetDestID(shown)) {
        return -1;
    }
    return GetADC2GroupChannel(record, enableSampling, enableTransmit, enableLogging, mod, wordSize, shown, {shown});
}

// A channel free on the shown node alone would put a second source on a
// channel that another receiving node already uses, and that node's samples
// there would be decoded with the wrong layout: the channel must suit all.
int SensorConfigDialog::GetADC2GroupChannel(tavorin::ADC2Config& record, bool enableSampling, bool enableTransmit,
                                            bool enableLogging, unsigned mod, int wordSize, unsigned builtNode,
                                            const std::vector<unsigned>& appliedNodes) const
{
    unsigned shown = kAllNodes;
    if (!GetDestID(shown)) {
        return -1;
    }
    const wxString port = CurrentPort();
    const tavorin::TavorinConfig* shownWorking = sensor_queries::FindNode(m_workingConfigs, port, shown);
    if (!HasADC2(shownWorking) || !HasADC2(sensor_queries::FindNode(m_receivedConfigs, port, shown))) {
        return -1;
    }
    const GroupSettings asked{enableSampling, enableTransmit, enableLogging, mod, wordSize};

    // Nodes without an analog-input record get no record from the change.
    std::vector<NodeChannels> receiving{NodeChannels(*shownWorking)};
    // The set drops duplicates, and the shown node is taken out because it already stands first in
    // the receiving list. The node the record is built for takes part even if the caller left it
    // out of the applied ones.
    std::set<unsigned> others(appliedNodes.begin(), appliedNodes.end());
    others.insert(builtNode);
    others.erase(shown);
    for (const unsigned node : others) {
        const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, port, node);
        if (HasADC2(working)) {
            receiving.emplace_back(*working);
        }
    }
    const auto usableEverywhere = [&receiving, &asked](unsigned channel) {
        return std::all_of(receiving.begin(), receiving.end(),
                           [&](const NodeChannels& node) { return node.Usable(channel, asked); });
    };

    int channel = -1;
    // Reuse comes before a new number: the first matching group of the shown node whose channel
    // suits the other nodes too is taken, so equal settings do not use up another channel.
    for (const tavorin::ADCGroupDescriptor& group : shownWorking->GetADC2Config().groups) {
        if (asked.Matches(group) && usableEverywhere(group.samplingChannel)) {
            channel = group.samplingChannel;
            break;
        }
    }
    // The lowest usable number wins, and the test on the channel ends the loop once it is found.
    // With 1 and 2 taken by other settings and 3 free on each receiving node, the result is 3.
    for (unsigned candidate = kFirstGroupChannel; channel < 0 && candidate <= kLastGroupChannel; ++candidate) {
        if (usableEverywhere(candidate)) {
            channel = static_cast<int>(candidate);
        }
    }
    if (channel < 0) {
        ShowMessage("No more sampling channel positions available!", wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return -1;
    }

    const auto onChannel = [channel](const tavorin::ADCGroupDescriptor& group) {
        return group.samplingChannel == channel;
    };
    // If the built node's working copy already has this group on the channel, the caller's record
    // stays as it is and just the number is returned.
    const tavorin::TavorinConfig* builtWorking = sensor_queries::FindNode(m_workingConfigs, port, builtNode);
    if (HasADC2(builtWorking)) {
        const auto& groups = builtWorking->GetADC2Config().groups;
        if (std::any_of(groups.begin(), groups.end(), [&](const auto& group) {
                return onChannel(group) && asked.Matches(group);
            })) {
            return channel;
        }
    }

    tavorin::ADCGroupDescriptor group;
    group.samplingChannel = static_cast<std::uint8_t>(channel);
    group.enableSampling = enableSampling;
    group.enableTransmit = enableTransmit;
    group.enableLogging = enableLogging;
    // The divider must fit sixteen bits and the word size eight, since these casts drop higher
    // bits.
    group.mod = static_cast<std::uint16_t>(mod);
    group.wordSize = static_cast<std::uint8_t>(wordSize);
    // A divider the node already reported on the channel keeps the flag it came with.
    group.adoptMod = true;
    const tavorin::TavorinConfig* builtReceived = sensor_queries::FindNode(m_receivedConfigs, port, builtNode);
    if (HasADC2(builtReceived)) {
        const auto& groups = builtReceived->GetADC2Config().groups;
        const auto reported = std::find_if(groups.begin(), groups.end(), onChannel);
        // If the node reported divider 4 with the flag off, asking for 4 keeps it off, while
        // asking for 8 leaves it on.
        if (reported != groups.end() && unsigned{reported->mod} == mod) {
            group.adoptMod = reported->adoptMod;
        }
    }
    record.groups.push_back(group);
    return channel;
}

std::shared_ptr<tavorin::VyraDAQChannelConfig> SensorConfigDialog::GetVyraChannelConfigPtr(
    std::vector<std::shared_ptr<tavorin::VyraDAQChannelConfig>>& list, const tavorin::VyraDAQDescriptorID& id)
{
    // The namespace has to be spelled out: without it the name would resolve to this member, which
    // would then call itself without end.
    return tavorin::GetVyraChannelConfigPtr(list, id);
}
