// The novice dialog on a vibration-monitoring node: sensor boards built from
// the record classes, an analog-input sampling record, and the capacitances
// the GUI keeps for the node.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/config/ADC2Config.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/frame/NodeInfo.h"
#include "wx/sensors/SensorSettingsAnalogCoding.h"
#include "wx/sensors/SensorSettingsNoviceSensorFixture.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace studio::test {

using Records = std::vector<std::shared_ptr<tavorin::AbstractConfig>>;

// One input's front end in `mode` with an amplifier code.
inline tavorin::ChannelConfig FrontEnd(analog_coding::FrontEndMode mode, std::uint8_t code = 0x45,
                                       bool coupledAC = false)
{
    tavorin::ChannelConfig input;
    // The flags come from the same coder the page uses, so the page recognises the input as
    // `mode`. Stage registers such as inputSelect keep their defaults.
    analog_coding::SetModeFlags(input, mode, coupledAC);
    input.amplifierGain = code;
    // Current and low-pass are the same for all inputs built here. A page showing all inputs thus
    // finds no difference in them unless a test makes one.
    input.injectCurrent = 40;
    input.lowPassCutoffFrequency = 1000;
    return input;
}

// Fills the board's channels from the front. Surplus entries of `inputs` are dropped, and channels
// without an entry keep their defaults.
inline tavorin::IndustrialBoardNonDiff SensorBoard(std::uint8_t position,
                                                   const std::vector<tavorin::ChannelConfig>& inputs)
{
    tavorin::IndustrialBoardNonDiff board;
    board.stackPosition = position;
    for (std::size_t input = 0; input < inputs.size() && input < board.channelConfig.size(); ++input) {
        board.channelConfig[input] = inputs[input];
    }
    return board;
}

// `iepeOn` switches the supply and its pot together. `voltage` counts tenths of a volt: 215 is
// what the supply page shows as 21.5.
inline std::shared_ptr<tavorin::RaskBoardConfig> SensorBoards(const std::vector<tavorin::IndustrialBoardNonDiff>& boards,
                                                        bool iepeOn = true, std::uint8_t voltage = 215)
{
    auto record = std::make_shared<tavorin::RaskBoardConfig>();
    record->nonDiffBoard = boards;
    record->voltageIEPE.enable = iepeOn;
    record->voltageIEPE.potEnable = iepeOn;
    record->voltageIEPE.voltage = voltage;
    return record;
}

// Four IEPE inputs at stack position `position`.
inline tavorin::IndustrialBoardNonDiff IEPEBoard(std::uint8_t position)
{
    // Code 0x45 is an amplifier gain of 5 in the coder's table.
    const tavorin::ChannelConfig iepe = FrontEnd(analog_coding::FrontEndMode::IEPE, 0x45);
    return SensorBoard(position, {iepe, iepe, iepe, iepe});
}

// `mod` divides the node's global rate: at 200 Hz a group with mod 4 samples at 50 Hz. Inputs join
// the group by carrying the same samplingChannel.
inline tavorin::ADCGroupDescriptor AdcGroup(std::uint8_t channel, std::uint16_t mod, bool sampling = true)
{
    tavorin::ADCGroupDescriptor group;
    group.samplingChannel = channel;
    group.mod = mod;
    group.enableSampling = sampling;
    return group;
}

// Inputs 0 .. count-1 in one group on `channel`.
inline std::shared_ptr<tavorin::ADC2Config> Adc(unsigned count, std::uint8_t channel = 10, std::uint16_t mod = 2)
{
    // Position in the group and ADC index both equal the loop index, so the record is already in
    // the order the page writes. A count of 0 still yields the group, without inputs.
    auto record = std::make_shared<tavorin::ADC2Config>();
    record->groups.push_back(AdcGroup(channel, mod));
    for (unsigned index = 0; index < count; ++index) {
        tavorin::ADCInputDescriptor input;
        input.samplingChannel = channel;
        input.channelPosition = static_cast<std::uint8_t>(index);
        input.inputADCIndex = static_cast<std::uint8_t>(index);
        record->inputs.push_back(input);
    }
    return record;
}

// Shared access to the page's working records. The accessors return references into the working
// configuration, so an edit made through the page is visible in them.
class NoviceAnalogPage : public NoviceSensorPage {
protected:
    const tavorin::RaskBoardConfig& WorkingBoards(unsigned node = 5) const { return Working(node).GetRaskBoardConfig(); }
    const tavorin::ADC2Config& WorkingInputs(unsigned node = 5) const { return Working(node).GetADC2Config(); }
    const tavorin::ChannelConfig& WorkingInput(std::size_t board, std::size_t input, unsigned node = 5) const
    {
        // `at` throws for a board or input that does not exist, which fails the test instead of
        // reading past the end.
        return WorkingBoards(node).nonDiffBoard.at(board).channelConfig.at(input);
    }
    // The GUI keeps its own data per device, keyed by node ID and serial number, so both are taken
    // from the device currently known under `node`. The reference lets a test change the stored
    // entry.
    NodeInfo& Info(unsigned node = 5)
    {
        const tavorin::DeviceInfo info = frame->GetDeviceInfo(port, node);
        return frame->GetConfig().GetNodeInfo(info.GetNodeID(), info.serialNr);
    }
    // Orange marks a value that was accepted but adjusted, such as a rounded gain. The comparison
    // is exact, so another shade counts as unmarked.
    bool Orange(const std::string& control) const
    {
        return Find<wxWindow>(control)->GetBackgroundColour() == wxColour(255, 128, 0);
    }
    wxCheckBoxState State(const std::string& box) const { return Find<wxCheckBox>(box)->Get3StateValue(); }
};

}  // namespace studio::test
