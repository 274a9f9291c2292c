// The expert dialog's custom channels page: the field checks, the kinds of
// record and their ID or group field, channels stored per node (GUI
// settings and library), renumbered, and removed one by one or all at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include "data/config/ConfigChannel.h"
#include "wx/frame/NodeInfo.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace studio::test {
namespace {

using CustomChannels = std::map<unsigned, tavorin::Channel>;

class SensorConfigExpertCustom : public SensorConfigExpert {
protected:
    // Leaves nodes 5 and 6 with a global record each and the group item of node 5 selected. Both
    // the scripted library and the dialog receive the configuration, since each keeps its own.
    void SetUp() override
    {
        SensorConfigExpert::SetUp();
        // A skip in the base class only returns from its own SetUp, so it has to be checked here
        // before the dialog is made.
        if (IsSkipped()) {
            return;
        }
        ASSERT_NE(MakeDialog(), nullptr);
        // Shown, so that choosing a tree item fills its page.
        dialog->Show();
        for (unsigned node : {5u, 6u}) {
            Know(node);
            const auto config = Config({Global(200)});
            library->configurations.insert_or_assign({L"COM1", node}, *config);
            dialog->OnConfigUpdate("COM1", node, config);
        }
        Idle();
        FocusNode(5);
        Select("Custom Channels");
    }
    template <class Kind>
    Kind* Find(const std::string& suffix) const
    {
        auto* control = dynamic_cast<Kind*>(Control(("sensor_settings_custom_" + suffix).c_str()));
        EXPECT_NE(control, nullptr) << suffix;
        return control;
    }
    void Set(const std::string& suffix, const char* text) { Find<wxComboBox>(suffix)->ChangeValue(text); }
    std::string Text(const std::string& suffix) const { return Find<wxComboBox>(suffix)->GetValue().ToStdString(); }
    // Serves both the data type and the record kind, because the same handler updates the fields
    // that depend on either, such as the ID field that some kinds hide. Selecting by code would
    // not call it.
    void Pick(const std::string& suffix, int index)
    {
        Find<wxChoice>(suffix)->SetSelection(index);
        wxCommandEvent plain;
        dialog->OnCustomChannelDataType(plain);
    }
    // A valid page: channel 9, 16 bits, three signed integers of factor 0.5, no record kind.
    void Valid()
    {
        Set("channel", "9");
        Set("wordsize", "16");
        Set("novalues", "3");
        Pick("datatype", 0);
        Set("datatype_fixedpoint", "0");
        Set("conversion", "0.5");
        Pick("configtype", 0);
        Set("sensorID", "0");
        Set("modulo", "1");
    }
    // Returns a copy taken at the time of the call, so it has to be called again after each store
    // or removal.
    CustomChannels Stored(unsigned node) { return frame->GetConfig().GetNodeInfo(node, SerialOf(node)).customChannels; }
    // A node the library holds nothing for gives an empty map, so tests can count and compare
    // without looking for the serial number first.
    CustomChannels Library(unsigned node)
    {
        const auto found = library->customChannels.find(SerialOf(node));
        return found != library->customChannels.end() ? CustomChannels(found->second.begin(), found->second.end())
                                                      : CustomChannels{};
    }
    // An old number of -1 means the page was opened from the group item and no channel is being
    // replaced. Idle lets the queued refreshes finish, so the tree and the page are up to date on
    // return.
    bool Apply(unsigned node, int oldNumber)
    {
        const bool stored = dialog->ApplyCustomChannel(node, oldNumber);
        Idle();
        return stored;
    }
};

TEST_F(SensorConfigExpertCustom, FieldsAreCheckedAndKindsStoreTheirIDOrGroup)
{
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::string error;
    };
    // These three helpers return the edit instead of making it, because it must run after Valid
    // has reset the page for its case.
    const auto set = [this](const char* suffix, const char* text) {
        return [this, suffix, text] { Set(suffix, text); };
    };
    const auto fixedPoint = [this](const char* q) {
        return [this, q] {
            Pick("datatype", 2);
            Set("datatype_fixedpoint", q);
        };
    };
    const auto kind = [this](int index, const char* id) {
        return [this, index, id] {
            Pick("configtype", index);
            Set("sensorID", id);
        };
    };
    const std::string wordSize = "Invalid word size (8, 16, 24 and 32 allowed).\n";
    const std::string channel = "Invalid sampling channel (0-255 allowed).\n";
    const std::string q = "Invalid Q value (0-wordSize allowed).\n";
    // The Q limit is the word size of the valid page, so 16 passes and 17 fails. The two "unread"
    // rows hold values that would be refused if they were used: Q 99 with a data type other than
    // fixed point, and ID 256 with a kind that has no ID.
    const Case cases[] = {
        {"word size 8", set("wordsize", "8"), ""},
        {"word size 24", set("wordsize", "24"), ""},
        {"word size 32", set("wordsize", "32"), ""},
        {"word size 12", set("wordsize", "12"), wordSize},
        {"word size 0", set("wordsize", "0"), wordSize},
        {"word size 40", set("wordsize", "40"), wordSize},
        {"Q 16", fixedPoint("16"), ""},
        {"Q 17", fixedPoint("17"), q},
        {"Q -1", fixedPoint("-1"), q},
        {"Q unread", set("datatype_fixedpoint", "99"), ""},
        {"channel -1", set("channel", "-1"), channel},
        {"channel 256", set("channel", "256"), channel},
        {"no values", set("novalues", "0"), "Invalid number of values (at least one).\n"},
        {"256 values", set("novalues", "256"), "Invalid number of values (at most 255).\n"},
        {"conversion x", set("conversion", "x"), "Invalid conversion factor.\n"},
        {"modulo 0", set("modulo", "0"), "Invalid modulo.\n"},
        {"sensor ID 256", kind(1, "256"), "Invalid sensorID (0 - 255 allowed).\n"},
        {"group 256", kind(8, "256"), "Invalid group (0 - 255 allowed).\n"},
        {"status ID unread", kind(5, "256"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Valid();
        c.edit();
        EXPECT_EQ(Apply(5, -1), c.error.empty());
        if (!c.error.empty()) {
            // The info bar shows the message without its final line break, so one is added before
            // comparing.
            EXPECT_EQ(dialog->GetInfoBarMessage().ToStdString() + "\n", c.error);
        } else {
            // The ignored 99 of the "Q unread" row must not reach the channel either, so only the
            // "Q 16" row expects a value other than 0.
            EXPECT_EQ(Stored(5).at(9).fixedPointQ, std::string(c.name) == "Q 16" ? 16u : 0u);
        }
    }

    // Three values of factor 0.5.
    Valid();
    ASSERT_TRUE(Apply(5, -1));
    // The single factor on the page is repeated once for each of the three values.
    EXPECT_EQ(Stored(5).at(9).conversionFactors, (std::vector<double>{0.5, 0.5, 0.5}));
    ASSERT_TRUE(dialog->UseCustomChannel(9));
    EXPECT_EQ(Text("conversion"), "0.500000");
    EXPECT_EQ(Find<wxButton>("remove")->GetLabel(), "Remove");

    // A group is kept in the instance mask and shown again under "Group".
    Valid();
    Pick("configtype", 8);
    Set("sensorID", "3");
    ASSERT_TRUE(Apply(5, -1));
    EXPECT_EQ(Stored(5).at(9).configType, tavorin::CONFIG_ADC2);
    // The number is stored as typed and not turned into a bit: group 3 gives 3, not 8.
    EXPECT_EQ(Stored(5).at(9).instanceMask, 3u);
    EXPECT_EQ(Stored(5).at(9).sensorID, 0u);
    // Puts the page back to no record kind and ID 0, so the group seen below can only come from
    // the stored channel.
    Valid();
    ASSERT_TRUE(dialog->UseCustomChannel(9));
    EXPECT_EQ(Find<wxChoice>("configtype")->GetSelection(), 8);
    EXPECT_EQ(Text("sensorID"), "3");
    EXPECT_EQ(Find<wxStaticText>("sensorID_text")->GetLabel(), "Group");
    EXPECT_TRUE(Find<wxComboBox>("sensorID")->IsShown());

    // Kinds without an ID hide the field and store 0.
    for (const auto& [index, type] : {std::pair{0, 24}, std::pair{5, 5}, std::pair{6, 10}, std::pair{7, 11}}) {
        SCOPED_TRACE(index);
        Valid();
        Pick("configtype", index);
        // The hidden field keeps its text, so this shows that 77 is ignored and not merely absent.
        Set("sensorID", "77");
        EXPECT_FALSE(Find<wxComboBox>("sensorID")->IsShown());
        ASSERT_TRUE(Apply(5, -1));
        EXPECT_EQ(static_cast<int>(Stored(5).at(9).configType), type);
        EXPECT_EQ(Stored(5).at(9).sensorID, 0u);
        EXPECT_EQ(Stored(5).at(9).instanceMask, 0u);
    }

    // A config type without an entry of its own shows as none and is stored back as 24.
    tavorin::Channel other(16, 1, tavorin::CONFIG_OTHER_AXIS, 0, 2, 0);
    other.conversionFactors = {1.0};
    dialog->AddCustomChannel("COM1", 5, 12, other);
    ASSERT_TRUE(dialog->UseCustomChannel(12));
    EXPECT_EQ(Find<wxChoice>("configtype")->GetSelection(), 0);
    EXPECT_FALSE(Find<wxComboBox>("datatype_fixedpoint")->IsShown());
    // The old number equals the one on the page, so the channel is overwritten in place and its
    // former type is replaced by that of the "none" entry.
    ASSERT_TRUE(Apply(5, 12));
    EXPECT_EQ(static_cast<int>(Stored(5).at(12).configType), 24);
    EXPECT_FALSE(dialog->UseCustomChannel(13));
}

TEST_F(SensorConfigExpertCustom, ChannelsAreRenumberedRemovedAndStoredForEachNode)
{
    // Stored from the group item: the group item stays selected.
    Valid();
    ASSERT_TRUE(Apply(5, -1));
    EXPECT_EQ(SelectedPath(), "Custom Channels");
    Set("channel", "4");
    ASSERT_TRUE(Apply(5, -1));
    Set("channel", "3");
    ASSERT_TRUE(Apply(5, -1));
    // Stored as 9, 4 and 3, yet listed by number.
    EXPECT_EQ(TreeItems(), (std::vector<std::string>{"Global", "Custom Channels", "Custom Channels/Channel 3",
                                                     "Custom Channels/Channel 4", "Custom Channels/Channel 9"}));

    // Renumbered: the old channel goes, the new one is stored and selected.
    Select("Custom Channels/Channel 4");
    EXPECT_EQ(Text("channel"), "4");
    Set("channel", "7");
    // Passing 4 as the old number is what makes this a move; with -1, as above, channel 4 would
    // stay beside the new one. Channels 3, 7 and 9 are left.
    ASSERT_TRUE(Apply(5, 4));
    EXPECT_EQ(Stored(5).count(4), 0u);
    EXPECT_EQ(Stored(5).count(7), 1u);
    EXPECT_EQ(Library(5).count(4), 0u);
    EXPECT_EQ(SelectedPath(), "Custom Channels/Channel 7");

    // Remove on a channel removes it and selects the group; on the group removes all.
    Select("Custom Channels/Channel 3");
    Press("sensor_settings_custom_remove");
    EXPECT_EQ(Stored(5).count(3), 0u);
    EXPECT_EQ(Stored(5).size(), 2u);
    EXPECT_EQ(SelectedPath(), "Custom Channels");
    EXPECT_EQ(Find<wxButton>("remove")->GetLabel(), "Remove All");
    // The same button now acts on the group, because removing channel 3 moved the selection there.
    // Channels 7 and 9 go together.
    Press("sensor_settings_custom_remove");
    EXPECT_TRUE(Stored(5).empty());
    EXPECT_TRUE(Library(5).empty());
    EXPECT_EQ(TreeItems(), (std::vector<std::string>{"Global", "Custom Channels"}));

    // Each destination node gets the channel, in its settings and in the library.
    Valid();
    Set("channel", "20");
    // As the apply path does: every node's store before the queued refreshes run.
    EXPECT_TRUE(dialog->ApplyCustomChannel(5, -1));
    EXPECT_TRUE(dialog->ApplyCustomChannel(6, -1));
    Idle();
    for (unsigned node : {5u, 6u}) {
        EXPECT_EQ(Stored(node).at(20).nValues, 3u);
        EXPECT_EQ(Library(node).count(20), 1u);
    }
}

}  // namespace
}  // namespace studio::test
