// The analog inputs page against simulated node 5: all inputs shown from the
// node's record, and the record built from them reaching the node as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>

#include "data/config/ADC2Config.h"
#include "wx/sensors/expert/SensorConfigExpertLiveFixture.h"

namespace studio::test {
namespace {

using tavorin::ADC2Config;

// Drives the expert dialog's analog page from display to delivery: a three-input record is placed
// in a simulated node, shown, edited, rebuilt and sent back. LiveAnalogRecord supplies both the
// starting state and the basis of the expected result, so the test changes fresh copies of it.
// Inputs 0 and 1 sit on channel 10 at positions 0 and 1, input 2 on channel 11 at position 0, with
// scales 1, 2 and 3.
ADC2Config LiveAnalogRecord()
{
    ADC2Config record;
    for (std::uint8_t channel : {10, 11}) {
        tavorin::ADCGroupDescriptor group;
        group.samplingChannel = channel;
        group.mod = channel == 10 ? 2 : 4;
        group.enableSampling = true;
        group.enableTransmit = true;
        group.enableLogging = false;
        group.adoptMod = true;
        record.groups.push_back(group);
    }
    for (std::uint8_t index = 0; index < 3; ++index) {
        tavorin::ADCInputDescriptor input;
        input.samplingChannel = index < 2 ? 10 : 11;
        input.channelPosition = index < 2 ? index : 0;
        input.inputADCIndex = index;
        input.scale = 1.0f + index;
        record.inputs.push_back(input);
    }
    return record;
}

class SensorConfigExpertAnalogInputsLive : public SensorConfigExpertLive {};

TEST_F(SensorConfigExpertAnalogInputsLive, AllInputsReachTheNodeInOneGroup)
{
    // The record has to be in the node before StartLive, because the page is expected to show what
    // the node reports.
    liveNodes.front().config.AddConfig(std::make_shared<ADC2Config>(LiveAnalogRecord()));
    StartLive();
    // A fatal assertion inside StartLive returns from that function alone, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    Select("Analog Inputs (All)");
    ASSERT_EQ(ShownPage(), "AnalogPanel");
    auto* scale = dynamic_cast<wxComboBox*>(Control("sensor_settings_analog_adc_scaling"));
    ASSERT_NE(scale, nullptr);
    // Scales 1, 2 and 3 have no common value, and neither do the moduli 2 and 4 behind the rates.
    EXPECT_EQ(scale->GetValue(), "<undefined>");
    EXPECT_EQ(dynamic_cast<wxComboBox*>(Control("sensor_settings_analog_adc_sampling_rate"))->GetValue(), "<undefined>");
    Screenshot("live-analog-inputs");

    // One scale and the rate of the group on 10 for all: they join that group.
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_analog_adc_adjust_scaling"))->Set3StateValue(wxCHK_CHECKED);
    scale->ChangeValue("1.5");
    dynamic_cast<wxComboBox*>(Control("sensor_settings_analog_adc_sampling_rate"))->ChangeValue("100");
    wxString errors;
    wxString warnings;
    const auto built = dialog->GetADC2Config(kLiveNode, 0, errors, warnings);
    ASSERT_NE(built, nullptr) << errors;
    ADC2Config expected;
    // With input 2 moved to channel 10 the group on 11 has no input left, so the first group alone
    // remains.
    expected.groups = {LiveAnalogRecord().groups.front()};
    expected.inputs = LiveAnalogRecord().inputs;
    for (std::size_t index = 0; index < expected.inputs.size(); ++index) {
        expected.inputs[index].samplingChannel = 10;
        expected.inputs[index].channelPosition = static_cast<std::uint8_t>(index);
        expected.inputs[index].scale = 1.5f;
        expected.inputs[index].adoptScale = true;
    }
    std::vector<unsigned char> expectedBytes;
    expected.GetBytes(expectedBytes);
    std::vector<unsigned char> builtBytes;
    built->GetBytes(builtBytes);
    EXPECT_EQ(builtBytes, expectedBytes);

    const std::vector<std::uint8_t> item = SendAndAwait(built, true);
    ASSERT_FALSE(item.empty());
    const tavorin::TavorinConfig written(item, 5);
    ASSERT_TRUE(written.HasConfig(tavorin::CONFIG_ADC2));
    // The item as it came: the adoption flags travel but are not read back.
    EXPECT_NE(std::search(item.begin(), item.end(), expectedBytes.begin(), expectedBytes.end()), item.end());
    // A count is enough here, since the byte search above has already covered the contents.
    EXPECT_EQ(written.GetADC2Config().inputs.size(), 3u);
}

}  // namespace
}  // namespace studio::test
