// The apply path on an analog input of simulated node 5, which has no
// sensor board and whose inputs' ADC indices leave a gap: the tree numbers
// them 1, 2, ... and the Set edits the input the page showed, not the one
// whose index happens to equal the tree's number.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>

#include "data/config/ADC2Config.h"
#include "wx/sensors/expert/SensorConfigExpertApplyLive.h"

namespace studio::test {
namespace {

// Inputs at ADC indices 1 and 4 in one group on channel 10.
tavorin::ADC2Config GappedAnalogInputs()
{
    tavorin::ADC2Config record;
    tavorin::ADCGroupDescriptor group;
    group.samplingChannel = 10;
    group.mod = 2;
    group.enableSampling = true;
    group.enableTransmit = true;
    group.adoptMod = true;
    record.groups.push_back(group);
    std::uint8_t position = 0;
    for (const std::uint8_t index : {1, 4}) {
        tavorin::ADCInputDescriptor input;
        input.samplingChannel = 10;
        input.channelPosition = position++;
        input.inputADCIndex = index;
        input.scale = 1.0f;
        record.inputs.push_back(input);
    }
    return record;
}

class SensorConfigExpertApplyAnalogLive : public SensorConfigExpertSends {};

TEST_F(SensorConfigExpertApplyAnalogLive, TheSecondInputOfANodeWithoutBoardEditsTheInputItShows)
{
    liveNodes.front().config.AddConfig(std::make_shared<tavorin::ADC2Config>(GappedAnalogInputs()));
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    Select("Analog Inputs (All)/Input 2");
    ASSERT_EQ(ShownPage(), "AnalogPanel");
    CheckNodes({kLiveNode});
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_analog_adc_adjust_scaling"))->Set3StateValue(wxCHK_CHECKED);
    dynamic_cast<wxComboBox*>(Control("sensor_settings_analog_adc_scaling"))->ChangeValue("1.5");
    MarkSent();

    EXPECT_EQ(Apply().size(), 1u);
    const Sends sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const tavorin::TavorinConfig received(sent.front().item, 5);
    ASSERT_TRUE(received.HasConfig(tavorin::CONFIG_ADC2));
    const tavorin::ADC2Config inputs = received.GetADC2Config();
    ASSERT_EQ(inputs.inputs.size(), 2u);
    for (const tavorin::ADCInputDescriptor& input : inputs.inputs) {
        SCOPED_TRACE(testing::Message() << "ADC index " << unsigned{input.inputADCIndex});
        EXPECT_EQ(input.scale, input.inputADCIndex == 4 ? 1.5f : 1.0f);
    }
}

}  // namespace
}  // namespace studio::test
