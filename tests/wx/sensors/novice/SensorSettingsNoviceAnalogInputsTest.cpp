// The novice dialog's analog inputs page, sampling half: one input or all
// inputs at once, their groups and sampling channels, scale and offset, and
// how the page's texts reach the information bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/config/IMAConfig.h"
#include "wx/sensors/novice/SensorSettingsNoviceAnalogFixture.h"

namespace studio::test {
namespace {

using Texts = std::vector<std::string>;

// Adds what the sampling half needs beyond the shared page: clicks on three-state boxes and
// lookups in the working sampling record.
class NoviceAnalogInputs : public NoviceAnalogPage {
protected:
    // A three-state box clicked into `state`.
    void Click(const std::string& box, wxCheckBoxState state)
    {
        // Set3StateValue changes the box without raising an event, so the click is completed by
        // hand. The event carries the new state as its integer, as a real one does, and Idle lets
        // the page react before the test goes on.
        auto* control = Find<wxCheckBox>(box);
        control->Set3StateValue(state);
        wxCommandEvent event(wxEVT_CHECKBOX, control->GetId());
        event.SetEventObject(control);
        event.SetInt(state);
        control->GetEventHandler()->ProcessEvent(event);
        Idle();
    }
    // Searches by ADC index, since an input's place in the vector need not match it. Returns null
    // if the input has no descriptor; the pointer refers into the working record, so fetch it
    // again after an edit that may add or remove inputs.
    const tavorin::ADCInputDescriptor* InputOf(std::uint8_t index, unsigned node = 5) const
    {
        const auto& inputs = WorkingInputs(node).inputs;
        const auto found = std::find_if(inputs.begin(), inputs.end(),
                                        [index](const auto& input) { return input.inputADCIndex == index; });
        return found == inputs.end() ? nullptr : &*found;
    }
    // Lists the channels in record order, duplicates included, so that a test can count how often
    // one is used.
    std::vector<unsigned> GroupChannels(unsigned node = 5) const
    {
        std::vector<unsigned> channels;
        for (const auto& group : WorkingInputs(node).groups) {
            channels.push_back(group.samplingChannel);
        }
        return channels;
    }
};

// With four inputs per board, "Input 5" is index 4, the first on the second board, and the record
// describes 0 to 3 only. The page then shows defaults, and the first edit must create the
// descriptor with neutral scale and offset and nothing adopted.
TEST_F(NoviceAnalogInputs, AMissingInputIsAppended)
{
    ShowPage("Input 5", Records{SensorBoards({IEPEBoard(1), IEPEBoard(2)}), Adc(4)});
    EXPECT_EQ(Value("analog_adc_scaling_X"), "1.0000");
    EXPECT_FALSE(Checked("analog_adc_enable_sampling"));
    Tick("analog_adc_log", true);
    const tavorin::ADCInputDescriptor* added = InputOf(4);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->scale, 1.0f);
    EXPECT_EQ(added->offset, 0);
    EXPECT_FALSE(added->adoptScale || added->adoptOffset);
    EXPECT_EQ(WorkingInputs().inputs.size(), 5u);
}

// Index 2 sits alone on channel 11 with mod 4, which is 200 / 4 = 50 Hz. Typing 25 needs mod 8, so
// the input gets a group on another channel, and the group left empty must disappear with its
// channel.
TEST_F(NoviceAnalogInputs, AnInputAloneInItsGroupMovesWithANewRate)
{
    auto record = Adc(2);
    record->groups.push_back(AdcGroup(11, 4));
    tavorin::ADCInputDescriptor third;
    third.samplingChannel = 11;
    third.inputADCIndex = 2;
    record->inputs.push_back(third);
    ShowPage("Input 3", Records{SensorBoards({IEPEBoard(1)}), record});
    EXPECT_EQ(Value("analog_adc_sampling_rate"), "50");
    Type("analog_adc_sampling_rate", "25");
    const tavorin::ADCInputDescriptor* moved = InputOf(2);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved->samplingChannel, 11);
    // As the sole member of its new group the input takes position 0.
    EXPECT_EQ(moved->channelPosition, 0);
    const std::vector<unsigned> channels = GroupChannels();
    EXPECT_EQ(std::count(channels.begin(), channels.end(), 11u), 0);
    const auto& groups = WorkingInputs().groups;
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const auto& entry) { return entry.samplingChannel == moved->samplingChannel; });
    ASSERT_NE(group, groups.end());
    EXPECT_EQ(group->mod, 8);
}

// Two boards have eight inputs, but the record describes six. An edit for all inputs must add
// indexes 6 and 7 and leave all eight in one group, numbered in order.
TEST_F(NoviceAnalogInputs, AllInputsFillEveryBoardInput)
{
    ShowPage("Analog Inputs (All)", Records{SensorBoards({IEPEBoard(1), IEPEBoard(2)}), Adc(6)});
    Tick("analog_adc_log", false);
    const auto& inputs = WorkingInputs().inputs;
    ASSERT_EQ(inputs.size(), 8u);
    for (std::uint8_t index = 0; index < 8; ++index) {
        EXPECT_EQ(inputs[index].channelPosition, index);
        EXPECT_EQ(inputs[index].inputADCIndex, index);
        EXPECT_EQ(inputs[index].samplingChannel, inputs[0].samplingChannel);
    }
    EXPECT_EQ(WorkingInputs().groups.size(), 1u);
}

// The inputs disagree in rate (100 Hz against 50 Hz for index 3) and in scale (1, 2, 3, 1). Such
// fields show a placeholder, and the test follows how an edit must resolve or preserve each
// difference.
TEST_F(NoviceAnalogInputs, DifferingValuesShowUndefined)
{
    auto record = Adc(4);
    record->groups.push_back(AdcGroup(11, 4));
    record->inputs[3].samplingChannel = 11;
    record->inputs[1].scale = 2.0f;
    record->inputs[2].scale = 3.0f;
    ShowPage("Analog Inputs (All)", Records{SensorBoards({IEPEBoard(1)}), record});
    EXPECT_EQ(Value("analog_adc_sampling_rate"), "<undefined>");
    EXPECT_EQ(Value("analog_adc_scaling_X"), "<undefined>");
    EXPECT_EQ(State("analog_adc_adjust_scaling"), wxCHK_UNCHECKED);

    // An undetermined adjust box asks for a scale.
    Click("analog_adc_adjust_scaling", wxCHK_UNDETERMINED);
    EXPECT_TRUE(Enabled("analog_adc_scaling_X"));
    EXPECT_NE(Message().find("Invalid ADC scale value!"), std::string::npos);
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_ERROR);

    // A clear box keeps every input's scale; the rate is still missing.
    Click("analog_adc_adjust_scaling", wxCHK_UNCHECKED);
    // The whole message is compared here, which also proves that the scale complaint from the
    // previous click is gone.
    EXPECT_EQ(Message(), "Invalid sampling rate!");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_ERROR);
    // 100 Hz completes the page, so the edit is now written. The rate becomes common to the
    // inputs, while the differing scales 2 and 3 survive.
    Type("analog_adc_sampling_rate", "100");
    EXPECT_EQ(WorkingInputs().inputs[1].scale, 2.0f);
    EXPECT_EQ(WorkingInputs().inputs[2].scale, 3.0f);
    EXPECT_FALSE(WorkingInputs().inputs[2].adoptScale);
}

// The divider is stored in 16 bits: 200 / 0.003 is about 66667, above 65535. Without the check it
// would wrap to a small divider and a far higher rate than the one typed.
TEST_F(NoviceAnalogInputs, ADividerBeyondSixteenBitsIsAnInvalidRate)
{
    ShowPage("Input 1", Records{SensorBoards({IEPEBoard(1)}), Adc(4)});
    // The record's full text is taken before the edit, so that a refused rate is shown to change
    // no field at all.
    const std::wstring before = WorkingInputs().ToString();
    Type("analog_adc_sampling_rate", "0.003");
    EXPECT_EQ(Message(), "Invalid sampling rate!");
    EXPECT_TRUE(Red("analog_adc_sampling_rate"));
    EXPECT_EQ(WorkingInputs().ToString(), before);
}

// The scale must lie inside -24 and 24 with both ends refused. The offset is a signed 24-bit
// number, hence the uneven limits -8388608 (accepted) and 8388607, one below the refused 8388608.
TEST_F(NoviceAnalogInputs, ScaleAndOffsetBounds)
{
    struct Case {
        const char* box;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"analog_adc_scaling_X", "24", false},         {"analog_adc_scaling_X", "-24", false},
        {"analog_adc_scaling_X", "23.99", true},       {"analog_adc_offset_X", "-8388608", true},
        {"analog_adc_offset_X", "8388607", true},      {"analog_adc_offset_X", "8388608", false},
    };
    ShowPage("Input 1", Records{SensorBoards({IEPEBoard(1)}), Adc(4)});
    // Both adjust boxes are ticked before typing, because with a clear box the inputs keep their
    // own values and the typed text would not be taken over.
    Tick("analog_adc_adjust_scaling", true);
    Tick("analog_adc_adjust_offset", true);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        // Each round starts again from scale 1 and offset 0. This clears a refused text left by
        // the previous case and gives the refused cases a known value that must still be in the
        // record.
        Type("analog_adc_scaling_X", "1");
        Type("analog_adc_offset_X", "0");
        Type(test.box, test.text);
        EXPECT_EQ(Red(test.box), !test.accepted);
        const tavorin::ADCInputDescriptor* input = InputOf(0);
        ASSERT_NE(input, nullptr);
        if (std::string(test.box) == "analog_adc_scaling_X") {
            EXPECT_FLOAT_EQ(input->scale, test.accepted ? std::stof(test.text) : 1.0f);
        } else {
            EXPECT_EQ(input->offset, test.accepted ? std::stol(test.text) : 0);
        }
    }
}

// The same message has two severities. With a board record the rest of the page can still be taken
// over and the bar shows a warning; without one it shows an error.
TEST_F(NoviceAnalogInputs, IgnoredSamplingIsAnErrorWithoutABoardRecord)
{
    struct Case {
        bool withBoards;
        int flags;
    };
    for (const Case test : {Case{false, wxICON_ERROR}, Case{true, wxICON_WARNING}}) {
        SCOPED_TRACE(test.withBoards);
        auto record = Adc(4);
        // Input 3 is moved to a group that does not sample while the others do, which makes the
        // sampling box undetermined.
        record->groups.push_back(AdcGroup(11, 4, false));
        record->inputs[3].samplingChannel = 11;
        ShowPage("Analog Inputs (All)", Records{SensorBoards({IEPEBoard(1)}), record});
        EXPECT_EQ(State("analog_adc_enable_sampling"), wxCHK_UNDETERMINED);
        // The page is first shown with boards in both cases; the board record is then taken away
        // by replacing the working configuration with one that holds the global and sampling
        // records alone.
        if (!test.withBoards) {
            noting->SetWorking(port, 5, *Config(Records{Global(200), record}));
        }
        Type("analog_adc_sampling_rate", "100");
        EXPECT_NE(Message().find("has an undetermined state. Ignoring ADC Settings."), std::string::npos);
        EXPECT_EQ(noting->GetInfoBarFlags(), test.flags);
    }
}

// Mode 5 matches no entry of the choice, so nothing is selected and the choice is disabled. An
// edit elsewhere on the page must then leave the stored mode as it is and not overwrite it with a
// default.
TEST_F(NoviceAnalogInputs, AnUnknownInputModeIsIgnored)
{
    auto record = Adc(4);
    record->inputs[0].mode = 5;
    ShowPage("Input 1", Records{SensorBoards({IEPEBoard(1)}), record});
    EXPECT_EQ(Choice("analog_adc_input_mode")->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(Enabled("analog_adc_input_mode"));
    Tick("analog_adc_log", false);
    EXPECT_NE(Message().find("Input mode has an invalid state. Ignoring ADC Settings."), std::string::npos);
    EXPECT_EQ(WorkingInputs().inputs[0].mode, 5u);
}

// Nodes 5 and 7: inputs 0-3 on channel 10, no input 4; node 5's map uses
// 1-3 elsewhere, node 7's motion record samples on 4.
class NoviceAnalogChannels : public NoviceAnalogInputs {
protected:
    // Builds the conflict both tests below rely on: channel 4 is free on node 5 but taken on node
    // 7. Node 7 is received first, so that node 5 is the one shown.
    void ShowBoth()
    {
        const auto boards = SensorBoards({IEPEBoard(1), IEPEBoard(2)});
        auto shown = Adc(4);
        for (std::uint8_t channel = 1; channel <= 3; ++channel) {
            shown->groups.push_back(AdcGroup(channel, 2));
        }
        tavorin::ADCInputDescriptor elsewhere;
        for (std::uint8_t channel = 1; channel <= 3; ++channel) {
            // Each extra group gets an input, so channels 1 to 3 are really in use. Indexes 11 to
            // 13 lie beyond the eight inputs of the two boards and therefore do not collide with
            // "Input 5".
            elsewhere.samplingChannel = channel;
            elsewhere.inputADCIndex = static_cast<std::uint8_t>(10 + channel);
            shown->inputs.push_back(elsewhere);
        }
        auto ima = std::make_shared<tavorin::IMAConfig>();
        ima->enableSampling = true;
        ima->imaVersion = 1;
        ima->samplingChannel = 4;
        Receive(7, kDefaultModel, Records{Global(200), boards, Adc(4), ima});
        ShowPage("Input 5", Records{boards, shown});
    }
};

// Node 5 occupies 1, 2, 3 and 10, node 7 occupies 4 and 10, so 5 is the lowest channel free on
// both. Choosing by the shown node alone would give 4 and clash with node 7's motion record.
TEST_F(NoviceAnalogChannels, EveryCheckedNodeGetsAChannelAllCanUse)
{
    ShowBoth();
    CheckOnly({5, 7});
    // One read-back: the rate typed quietly, then the box ticked.
    Box("analog_adc_sampling_rate")->ChangeValue("25");
    Tick("analog_adc_enable_sampling", true);
    for (const unsigned node : {5u, 7u}) {
        SCOPED_TRACE(node);
        const tavorin::ADCInputDescriptor* added = InputOf(4, node);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->samplingChannel, 5);
        const auto& groups = WorkingInputs(node).groups;
        // Channel, divider and switch must belong to the same group: 200 / 25 gives mod 8.
        EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [](const auto& group) {
            return group.samplingChannel == 5 && group.mod == 8 && group.enableSampling;
        }));
    }
    // The motion record must not be moved aside to make room.
    EXPECT_EQ(Working(7).GetIMAConfig().samplingChannel, 4);
}

// Same records as above, but node 7 is not checked, so its use of channel 4 does not count and
// node 5 takes 4 instead of 5.
TEST_F(NoviceAnalogChannels, TheShownNodeAloneTakesItsLowestFreeChannel)
{
    ShowBoth();
    CheckOnly({5});
    // One read-back: the rate typed quietly, then the box ticked.
    Box("analog_adc_sampling_rate")->ChangeValue("25");
    Tick("analog_adc_enable_sampling", true);
    const tavorin::ADCInputDescriptor* added = InputOf(4);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->samplingChannel, 4);
}

}  // namespace
}  // namespace studio::test
