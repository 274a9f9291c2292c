// The expert dialog's analog inputs page: one input shown and built (a new
// input, the field checks, inputs moving between groups), all inputs shown
// with their differences and built with board padding, and the channel a
// change to several nodes takes.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "data/config/ADC2Config.h"
#include "data/config/IMAConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/sensors/expert/SensorConfigExpertAnalogPageFixture.h"

namespace studio::test {
namespace {

using tavorin::ADC2Config;
using tavorin::ADCGroupDescriptor;
using tavorin::ADCInputDescriptor;
using Records = std::vector<std::shared_ptr<tavorin::AbstractConfig>>;
using Texts = std::vector<std::string>;

// Checks the analog inputs page by filling it from a node's record, editing its controls and
// comparing the record built from them with one written out by hand. The helpers make groups,
// inputs and whole records; comparing their serialized bytes also pins the order of groups and
// inputs. The fixture's UseNode installs a configuration, FocusNode picks the node, UseADC2Config
// fills the page and Read builds from it, in that order. Building leaves the working configuration
// as it was, so successive builds can start from the same record. The last test measures time
// instead of contents.
ADCGroupDescriptor InputsGroup(std::uint8_t channel, std::uint16_t mod, bool sampling = true, bool transmit = true)
{
    ADCGroupDescriptor group;
    group.samplingChannel = channel;
    group.mod = mod;
    group.enableSampling = sampling;
    group.enableTransmit = transmit;
    group.enableLogging = false;
    group.adoptMod = true;
    return group;
}

// The ADC index comes before the position: InputOn(11, 2, 0) is ADC index 2, first on channel 11.
// Both are std::uint8_t, so swapped arguments would compile unnoticed.
ADCInputDescriptor InputOn(std::uint8_t channel, std::uint8_t adcIndex, std::uint8_t position, float scale = 1.0f)
{
    ADCInputDescriptor input;
    input.samplingChannel = channel;
    input.inputADCIndex = adcIndex;
    input.channelPosition = position;
    input.scale = scale;
    return input;
}

// Groups and inputs keep the order given, which matters because the results are compared as bytes.
std::shared_ptr<ADC2Config> InputsRecord(const std::vector<ADCGroupDescriptor>& groups,
                                         const std::vector<ADCInputDescriptor>& inputs)
{
    auto record = std::make_shared<ADC2Config>();
    record->groups = groups;
    record->inputs = inputs;
    return record;
}

// Stack positions count from 1, so two boards get positions 1 and 2; a count of 0 gives a record
// without boards.
std::shared_ptr<tavorin::RaskBoardConfig> InputsBoards(unsigned count)
{
    auto record = std::make_shared<tavorin::RaskBoardConfig>();
    for (unsigned board = 0; board < count; ++board) {
        tavorin::IndustrialBoardNonDiff entry;
        entry.stackPosition = static_cast<std::uint8_t>(board + 1);
        record->nonDiffBoard.push_back(entry);
    }
    return record;
}

// Comparing bytes covers whatever the record serializes, including group order, without a
// field-by-field check.
std::vector<unsigned char> InputsBytes(const tavorin::AbstractConfig& record)
{
    std::vector<unsigned char> bytes;
    record.GetBytes(bytes);
    return bytes;
}

class SensorConfigExpertAnalogInputs : public SensorConfigExpertAnalogPage {
protected:
    SensorConfigExpertAnalogInputs() : SensorConfigExpertAnalogPage("sensor_settings_analog_adc_") {}

    wxCheckBoxState Box(const std::string& suffix) const { return Find<wxCheckBox>(suffix)->Get3StateValue(); }
    void SetBox(const std::string& suffix, wxCheckBoxState state) { Find<wxCheckBox>(suffix)->Set3StateValue(state); }
    // Sets the check marks but leaves selection and focus alone. An empty list unchecks the rows,
    // and the tests then expect the build to be for the focused node.
    void CheckOnly(const std::vector<unsigned>& nodes)
    {
        wxCheckedListCtrl* list = dialog->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            list->Check(row, std::find(nodes.begin(), nodes.end(), list->GetNodeID(row)) != nodes.end());
        }
    }

    // The record is null when the build was refused; the errors then hold one line per failed
    // check.
    struct Build {
        std::shared_ptr<ADC2Config> record;
        std::string errors;
        std::string warnings;
    };
    // The input number is the ADC index plus one, and 0 stands for all inputs: Read(5, 1) builds
    // ADC index 0, Read(8, 4) builds ADC index 3. A result that is not an ADC2Config also comes
    // back as null.
    Build Read(unsigned node, int input)
    {
        wxString errors;
        wxString warnings;
        const auto built = dialog->GetADC2Config(node, input, errors, warnings);
        return {std::dynamic_pointer_cast<ADC2Config>(built), errors.ToStdString(), warnings.ToStdString()};
    }
};

TEST_F(SensorConfigExpertAnalogInputs, OneInputIsShownCheckedAndMovedBetweenGroups)
{
    // Node 5: inputs 0 and 1 share the group on 10, input 2 is alone on 11.
    UseNode(5, {Global(200), InputsRecord({InputsGroup(10, 2), InputsGroup(11, 2)},
                                          {InputOn(10, 0, 0), InputOn(10, 1, 1, 2.5f), InputOn(11, 2, 0)})});
    // Node 6: no input of index 2. Node 8: ADC indices 0 and 3.
    UseNode(6, {Global(200), InputsRecord({InputsGroup(10, 2)}, {InputOn(10, 0, 0), InputOn(10, 1, 1)})});
    UseNode(8, {Global(200), InputsRecord({InputsGroup(10, 2)}, {InputOn(10, 0, 0), InputOn(10, 3, 1)})});

    // A new input shows unsampled defaults and is built on the lowest free
    // channel of the selected node, which alone receives it.
    CheckOnly({});
    FocusNode(6);
    // Number 3 means ADC index 2, which node 6 lacks, so the page treats it as a new input.
    ASSERT_TRUE(dialog->UseADC2Config(Working(6), 3));
    EXPECT_EQ(Text("scaling"), "1.0000");
    EXPECT_EQ(Text("offset"), "0");
    EXPECT_EQ(Find<wxChoice>("input_mode")->GetSelection(), 0);
    EXPECT_EQ(Items("index"), Texts{"2"});
    EXPECT_EQ(Text("word_size"), "16");
    EXPECT_EQ(Box("enable_sampling"), wxCHK_UNCHECKED);
    EXPECT_EQ(Box("enable_transmit"), wxCHK_UNCHECKED);
    EXPECT_EQ(Find<wxChoice>("sampling_channel")->GetSelection(), wxNOT_FOUND);
    const Build added = Read(6, 3);
    ASSERT_NE(added.record, nullptr) << added.errors;
    // Channel 1 is the lowest free one as node 6 uses just 10. The unsampled input still needs a
    // group, here with modulus 1 and both sampling and transmission off.
    ADCGroupDescriptor silent = InputsGroup(1, 1, false, false);
    // The new group is expected in front of the one on 10, while the new input goes to the end of
    // the inputs.
    const auto expectedAdded = InputsRecord({silent, InputsGroup(10, 2)},
                                            {InputOn(10, 0, 0), InputOn(10, 1, 1), InputOn(1, 2, 0)});
    EXPECT_EQ(InputsBytes(*added.record), InputsBytes(*expectedAdded));
    // The build works on a copy: the node's working record still has its two inputs.
    EXPECT_EQ(Working(6).GetADC2Config().inputs.size(), 2u);

    // The field checks, each from a freshly filled input 1 of node 5.
    FocusNode(5);
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::string errors;
    };
    // The edit is returned as a function so that it runs after the page has been refilled for its
    // case. Keeping the bare pointers is fine because the callers pass string literals.
    const auto type = [this](const char* suffix, const char* text) {
        return [this, suffix, text] { Find<wxComboBox>(suffix)->ChangeValue(text); };
    };
    // Joins two edits into one; both are captured by value, since the parameters are gone by the
    // time the result is called.
    const auto then = [](std::function<void()> first, std::function<void()> second) {
        return [first, second] {
            first();
            second();
        };
    };
    const auto adjustScale = [this](wxCheckBoxState state) { return [this, state] { SetBox("adjust_scaling", state); }; };
    const auto adjustOffset = [this](wxCheckBoxState state) { return [this, state] { SetBox("adjust_offset", state); }; };
    const std::string wordSize = "Invalid word size!\n";
    const std::string scale = "Invalid ADC scale value!\n";
    const std::string offset = "Invalid ADC offset value!\n";
    // A scale of 24 or -24 is refused while its adjust box is checked or undecided, and ignored
    // once the box is unchecked. The offset limit is 8388607, which is 2^23 - 1, the largest
    // signed 24-bit value; one more is refused.
    const Case cases[] = {
        {"8 bits", type("word_size", "8"), ""},
        {"24 bits", type("word_size", "24"), ""},
        {"32 bits", type("word_size", "32"), ""},
        {"0 bits", type("word_size", "0"), wordSize},
        {"12 bits", type("word_size", "12"), wordSize},
        {"40 bits", type("word_size", "40"), wordSize},
        {"16.5 bits", type("word_size", "16.5"), wordSize},
        {"scale 24", then(adjustScale(wxCHK_CHECKED), type("scaling", "24")), scale},
        {"scale -24 undecided", then(adjustScale(wxCHK_UNDETERMINED), type("scaling", "-24")), scale},
        {"scale 24 ignored", then(adjustScale(wxCHK_UNCHECKED), type("scaling", "24")), ""},
        {"offset 8388607", then(adjustOffset(wxCHK_CHECKED), type("offset", "8388607")), ""},
        {"offset 8388608", then(adjustOffset(wxCHK_CHECKED), type("offset", "8388608")), offset},
        {"two undecided boxes",
         [this] {
             // Two undecided boxes are expected to give the shared message once, not once for each
             // box.
             SetBox("enable_sampling", wxCHK_UNDETERMINED);
             SetBox("enable_logging", wxCHK_UNDETERMINED);
         },
         "The checkbox for 'Enabled', 'Transmit Data' or 'Log to Flash' has an undetermined state!\n"},
        {"no input mode", [this] { Find<wxChoice>("input_mode")->SetSelection(wxNOT_FOUND); },
         "Input mode has an invalid state!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilling the page discards the previous case's edits, so a case depends on its own edit
        // alone.
        ASSERT_TRUE(dialog->UseADC2Config(Working(5), 1));
        c.edit();
        const Build build = Read(5, 1);
        EXPECT_EQ(build.errors, c.errors);
        EXPECT_EQ(build.record == nullptr, !c.errors.empty());
        // The scale field is red for a scale error alone. The case after the two refused scales
        // expects no red, so the mark also has to be cleared again.
        EXPECT_EQ(Colour("sensor_settings_analog_adc_scaling") == wxColour(255, 0, 0), c.errors == scale);
    }

    // The adjust boxes open their fields, also when undecided.
    for (const auto& [state, open] : {std::pair{wxCHK_CHECKED, true}, std::pair{wxCHK_UNDETERMINED, true},
                                      std::pair{wxCHK_UNCHECKED, false}}) {
        SCOPED_TRACE(static_cast<int>(state));
        for (const char* suffix : {"adjust_scaling", "adjust_offset"}) {
            auto* box = Find<wxCheckBox>(suffix);
            box->Set3StateValue(state);
            // Set3StateValue sends no event, so the click is sent by hand; otherwise the dialog
            // would not learn of the change and the fields would keep their state.
            wxCommandEvent clicked(wxEVT_CHECKBOX, box->GetId());
            clicked.SetEventObject(box);
            clicked.SetInt(static_cast<int>(state));
            box->GetEventHandler()->ProcessEvent(clicked);
        }
        EXPECT_EQ(Find<wxComboBox>("scaling")->IsEnabled(), open);
        EXPECT_EQ(Find<wxComboBox>("offset")->IsEnabled(), open);
    }

    // Input 1 leaves the group it shares; input 3 leaves a group that then disappears.
    ASSERT_TRUE(dialog->UseADC2Config(Working(5), 1));
    EXPECT_EQ(Items("sampling_channel"), Texts{"10"});
    EXPECT_EQ(Text("sampling_rate"), "100");
    // The base rate is 200, so the 100 shown is modulus 2 and 50 becomes modulus 4. No group of
    // node 5 has that modulus, so the input needs a new group.
    Find<wxComboBox>("sampling_rate")->ChangeValue("50");
    const Build moved = Read(5, 1);
    ASSERT_NE(moved.record, nullptr) << moved.errors;
    // ADC index 0 moves to channel 1, the lowest free one. ADC index 1 stays on 10 but slides from
    // position 1 to 0, so the positions there start at 0 without a gap.
    EXPECT_EQ(InputsBytes(*moved.record),
              InputsBytes(*InputsRecord({InputsGroup(1, 4), InputsGroup(10, 2), InputsGroup(11, 2)},
                                        {InputOn(1, 0, 0), InputOn(10, 1, 0, 2.5f), InputOn(11, 2, 0)})));
    ASSERT_TRUE(dialog->UseADC2Config(Working(5), 3));
    Find<wxComboBox>("sampling_rate")->ChangeValue("50");
    const Build alone = Read(5, 3);
    ASSERT_NE(alone.record, nullptr) << alone.errors;
    // The group on 11 loses its sole input and goes; the new one on channel 1 follows the group on
    // 10. ADC index 0 is back on 10 because the earlier build did not change the working record.
    EXPECT_EQ(InputsBytes(*alone.record),
              InputsBytes(*InputsRecord({InputsGroup(10, 2), InputsGroup(1, 4)},
                                        {InputOn(10, 0, 0), InputOn(10, 1, 1, 2.5f), InputOn(1, 2, 0)})));

    // Node 8's second tree input is its ADC index 3, and that input is built.
    FocusNode(8);
    dialog->Show();
    Select("Analog Inputs (All)/Input 2");
    EXPECT_EQ(Items("index"), Texts{"3"});
    EXPECT_EQ(dynamic_cast<wxStaticText*>(Control("sensor_settings_analog_title"))->GetLabel(), "Analog Input 2 Settings");
    SetBox("adjust_scaling", wxCHK_CHECKED);
    Find<wxComboBox>("scaling")->ChangeValue("2");
    // The title counts the inputs as 1 and 2, but the build takes ADC index plus one, hence 4 for
    // ADC index 3.
    const Build third = Read(8, 4);
    ASSERT_NE(third.record, nullptr) << third.errors;
    ASSERT_EQ(third.record->inputs.size(), 2u);
    EXPECT_EQ(third.record->inputs[1].inputADCIndex, 3);
    EXPECT_TRUE(third.record->inputs[1].adoptScale);
    EXPECT_EQ(third.record->inputs[1].scale, 2.0f);
    // The adoption flag belongs to the edited input; its neighbour in the same group must not get
    // it.
    EXPECT_FALSE(third.record->inputs[0].adoptScale);
}

TEST_F(SensorConfigExpertAnalogInputs, AllInputsShowTheirDifferencesAndAreBuiltOnOneChannel)
{
    // Node 5: scales and sampling differ, moduli agree.
    UseNode(5, {Global(200), InputsRecord({InputsGroup(10, 4), InputsGroup(11, 4, false)},
                                          {InputOn(10, 0, 0), InputOn(10, 1, 1, 2.0f), InputOn(11, 2, 0)})});
    // Node 6: the moduli differ. Node 7: two boards, three inputs.
    UseNode(6, {Global(200), InputsRecord({InputsGroup(10, 2), InputsGroup(11, 4)}, {InputOn(10, 0, 0), InputOn(11, 1, 0)})});
    UseNode(7, {Global(200), InputsBoards(2),
                InputsRecord({InputsGroup(10, 2)}, {InputOn(10, 0, 0), InputOn(10, 1, 1), InputOn(10, 2, 2)})});

    // The selected node alone receives what is built.
    CheckOnly({});
    FocusNode(5);
    ASSERT_TRUE(dialog->UseADC2Config(Working(5), 0));
    // Scales 1, 2 and 1 differ and so does sampling, true on 10 but false on 11. The common
    // modulus 4 still gives one rate, 200 / 4 = 50.
    EXPECT_EQ(Text("scaling"), "<undefined>");
    EXPECT_EQ(Text("offset"), "0");
    EXPECT_EQ(Box("enable_sampling"), wxCHK_UNDETERMINED);
    EXPECT_EQ(Box("enable_transmit"), wxCHK_CHECKED);
    EXPECT_EQ(Box("enable_logging"), wxCHK_UNCHECKED);
    EXPECT_EQ(Text("sampling_rate"), "50");
    EXPECT_EQ(Text("word_size"), "16");
    EXPECT_EQ(Items("sampling_channel"), Texts{""});
    EXPECT_TRUE(Items("index").empty());
    SetBox("adjust_scaling", wxCHK_UNDETERMINED);
    // Both errors are reported together, so the checks go on after the first failure. The second
    // comes from the sampling box, left undecided by the differing groups.
    const Build undecided = Read(5, 0);
    EXPECT_EQ(undecided.record, nullptr);
    EXPECT_EQ(undecided.errors, "Invalid ADC scale value!\nThe checkbox for 'Enabled', 'Transmit Data' or 'Log to "
                                "Flash' has an undetermined state!\n");

    // Decided boxes: every input on one channel, in input order.
    SetBox("adjust_scaling", wxCHK_CHECKED);
    Find<wxComboBox>("scaling")->ChangeValue("1.5");
    SetBox("enable_sampling", wxCHK_CHECKED);
    const Build all = Read(5, 0);
    ASSERT_NE(all.record, nullptr) << all.errors;
    // Input 2 leaves channel 11 for position 2 on channel 10, and the emptied group on 11 is gone
    // from the expected bytes below.
    ASSERT_EQ(all.record->inputs.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(all.record->inputs[index].samplingChannel, 10);
        EXPECT_EQ(all.record->inputs[index].channelPosition, index);
        EXPECT_EQ(all.record->inputs[index].scale, 1.5f);
    }
    std::vector<ADCInputDescriptor> scaled{InputOn(10, 0, 0, 1.5f), InputOn(10, 1, 1, 1.5f), InputOn(10, 2, 2, 1.5f)};
    for (ADCInputDescriptor& input : scaled) {
        input.adoptScale = true;
    }
    EXPECT_EQ(InputsBytes(*all.record), InputsBytes(*InputsRecord({InputsGroup(10, 4)}, scaled)));

    FocusNode(6);
    ASSERT_TRUE(dialog->UseADC2Config(Working(6), 0));
    // Moduli 2 and 4 mean rates of 100 and 50, which have no common value to show.
    EXPECT_EQ(Text("sampling_rate"), "<undefined>");
    // The page's picture, as the page was loaded.
    auto* image = dynamic_cast<wxStaticBitmap*>(Control("sensor_settings_analog_image"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->GetBitmap().IsOk());
    EXPECT_EQ(image->GetBitmap().GetSize(), wxSize(400, 105));

    // Board padding: four inputs per board, the new ones numbered on.
    FocusNode(7);
    ASSERT_TRUE(dialog->UseADC2Config(Working(7), 0));
    const Build padded = Read(7, 0);
    ASSERT_NE(padded.record, nullptr) << padded.errors;
    // Two boards with four inputs make 8. The node has ADC indices 0 to 2, so five inputs are
    // added with indices 3 to 7, and their positions run on in the same group.
    ASSERT_EQ(padded.record->inputs.size(), 8u);
    for (std::size_t index = 0; index < 8; ++index) {
        EXPECT_EQ(padded.record->inputs[index].inputADCIndex, index);
        EXPECT_EQ(padded.record->inputs[index].channelPosition, index);
    }

    // Without a node in the list's focus nothing is filled.
    wxCheckedListCtrl* list = dialog->GetNodeList();
    for (long row = 0; row < list->GetItemCount(); ++row) {
        // A state of 0 with both bits in the mask clears selection and focus together.
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    // A text that no fill would produce shows that the refused call left the field untouched.
    Find<wxComboBox>("sampling_rate")->ChangeValue("kept");
    EXPECT_FALSE(dialog->UseADC2Config(Working(5), 0));
    EXPECT_EQ(Text("sampling_rate"), "kept");
}

TEST_F(SensorConfigExpertAnalogInputs, ANewGroupTakesAChannelEveryReceivingNodeCanUse)
{
    // Both nodes: one board, inputs 0 and 1 on channel 10, no input 2. Node
    // 5 samples other records on 1-3, node 7 its IMA record on 4.
    auto shown = InputsRecord({InputsGroup(10, 2)}, {InputOn(10, 0, 0), InputOn(10, 1, 1)});
    for (std::uint8_t channel = 1; channel <= 3; ++channel) {
        shown->groups.push_back(InputsGroup(channel, 2));
        // ADC indices 11 to 13 occupy channels 1 to 3 while leaving ADC index 2 free for the input
        // being added.
        shown->inputs.push_back(InputOn(channel, static_cast<std::uint8_t>(10 + channel), 0));
    }
    auto ima = std::make_shared<tavorin::IMAConfig>();
    ima->enableSampling = true;
    ima->imaVersion = 1;
    ima->samplingChannel = 4;
    UseNode(5, {Global(200), InputsBoards(1), shown});
    UseNode(7, {Global(200), InputsBoards(1), InputsRecord({InputsGroup(10, 2)}, {InputOn(10, 0, 0), InputOn(10, 1, 1)}),
                ima});
    FocusNode(5);
    ASSERT_TRUE(dialog->UseADC2Config(Working(5), 3));
    SetBox("enable_sampling", wxCHK_CHECKED);
    // A rate of 25 is modulus 200 / 25 = 8, which neither node has, so a new group and a channel
    // for it are required.
    Find<wxComboBox>("sampling_rate")->ChangeValue("25");

    struct Case {
        std::vector<unsigned> checked;
        std::vector<unsigned> built;
        std::uint8_t channel;
    };
    // With both nodes checked, 1 to 3 are taken on node 5 and 4 on node 7, so both get 5. With
    // node 5 alone, channel 4 is free and is taken.
    for (const Case& c : {Case{{5, 7}, {5, 7}, 5}, Case{{5}, {5}, 4}}) {
        SCOPED_TRACE(c.checked.size());
        CheckOnly(c.checked);
        for (const unsigned node : c.built) {
            SCOPED_TRACE(node);
            const Build build = Read(node, 3);
            ASSERT_NE(build.record, nullptr) << build.errors;
            const auto& inputs = build.record->inputs;
            const auto added = std::find_if(inputs.begin(), inputs.end(),
                                            [](const auto& input) { return input.inputADCIndex == 2; });
            ASSERT_NE(added, inputs.end());
            EXPECT_EQ(added->samplingChannel, c.channel);
            const auto& groups = build.record->groups;
            // Sampling was switched on by hand; transmission and logging keep the unchecked
            // defaults of a new input.
            EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [&c](const auto& group) {
                return group.samplingChannel == c.channel && group.mod == 8 && group.enableSampling &&
                       !group.enableTransmit && !group.enableLogging;
            }));
        }
    }
    EXPECT_EQ(Working(7).GetIMAConfig().samplingChannel, 4);

    // No channel left: the base says so, and nothing is built.
    auto full = std::make_shared<ADC2Config>();
    // The counter is unsigned because a std::uint8_t could not pass 255 and the loop would not
    // end. The moduli run from 2 to 256, leaving modulus 1 unused.
    for (unsigned channel = 1; channel <= 255; ++channel) {
        full->groups.push_back(InputsGroup(static_cast<std::uint8_t>(channel), static_cast<std::uint16_t>(channel + 1)));
    }
    full->inputs.push_back(InputOn(1, 0, 0));
    UseNode(5, {Global(200), full});
    CheckOnly({});
    FocusNode(5);
    ASSERT_TRUE(dialog->UseADC2Config(Working(5), 0));
    // A rate of 200 is modulus 1, which no group has, so the build must look for a free channel
    // and find none.
    Find<wxComboBox>("sampling_rate")->ChangeValue("200");
    MessageCapture messages;
    EXPECT_EQ(Read(5, 0).record, nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "No more sampling channel positions available!");
}

// Milliseconds per call of the all-inputs fill, for 255 inputs in 8 groups,
// and of its build for the largest record a node can hold (250 inputs: the
// record's length field ends below 4096 bytes); printed, not judged.
TEST_F(SensorConfigExpertAnalogInputs, AllInputsOfALargeNodeAreFilledAndBuiltQuickly)
{
    // Spreads the inputs over channels 20 to 27 in turn: input 10 goes to channel 20 + 10 % 8 = 22
    // at position 10 / 8 = 1. Counts up to 255 keep the ADC index within its byte.
    const auto inputs = [](unsigned count) {
        auto record = std::make_shared<ADC2Config>();
        for (std::uint8_t group = 0; group < 8; ++group) {
            record->groups.push_back(InputsGroup(static_cast<std::uint8_t>(20 + group), 2));
        }
        for (unsigned input = 0; input < count; ++input) {
            record->inputs.push_back(InputOn(static_cast<std::uint8_t>(20 + input % 8),
                                             static_cast<std::uint8_t>(input), static_cast<std::uint8_t>(input / 8)));
        }
        return record;
    };
    UseNode(5, {Global(200), inputs(250)});
    FocusNode(5);
    // Makes sure the node really holds the 250 inputs, as the build timing would mean little with
    // a shortened record.
    ASSERT_EQ(Working(5).GetADC2Config().inputs.size(), 250u);
    // This configuration is handed straight to the fill and does not become node 5's, so the build
    // below still works on 250 inputs.
    const auto largest = Config({Global(200), inputs(255)});
    constexpr int kRounds = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(dialog->UseADC2Config(*largest, 0));
    }
    const auto filled = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_NE(Read(5, 0).record, nullptr);
    }
    const auto built = std::chrono::steady_clock::now();
    // Gives the average over the rounds, in fractional milliseconds so that short calls do not
    // round to zero.
    const auto perCall = [](auto from, auto to) {
        return std::chrono::duration<double, std::milli>(to - from).count() / kRounds;
    };
    std::cout << "[ analog  ] all-inputs fill " << perCall(start, filled) << " ms (255 inputs), build " << perCall(filled, built)
              << " ms (250 inputs) per call, 8 groups\n";
}

}  // namespace
}  // namespace studio::test
