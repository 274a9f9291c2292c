// The node page: the list of known nodes, pending colours and
// descriptions, the three resets and Apply.
#include <gtest/gtest.h>

#include "data/DeviceInfo.h"
#include "wx/layouts/PreferencesFixture.h"

namespace studio::test {
namespace {

// Both keys hold the number 12 in their low 19 bits and the hardware type above them, so 6 *
// 524288 + 12 = 3145740. Sharing the number makes the type the deciding part, both in the order of
// the list and in the label.
constexpr std::uint64_t kKeyOf6 = (std::uint64_t{6} << 19) | 12;    // 3145740
constexpr std::uint64_t kKeyOf11 = (std::uint64_t{11} << 19) | 12;  // 5767180

// Shifts the type to its place in a key, leaves the number zero and asks DeviceInfo for the name,
// so the expected labels follow the library's own wording.
wxString PreferencesModelOf(unsigned hardwareType)
{
    return tavorin::DeviceInfo(static_cast<unsigned long>(std::uint64_t{hardwareType} << 19)).GetHardwareString();
}

// Puts four node records into the settings before the dialog exists. The dialog is made at the
// first call of Dialog(), so a test can still change the settings before that.
class PreferencesNodes : public PreferencesTest {
protected:
    // The base set-up may skip the test and then return normally, hence the second check before
    // the settings are touched.
    void SetUp() override
    {
        PreferencesTest::SetUp();
        if (!IsSkipped()) {
            // The keys go in out of order, so a list that kept the order of arrival would fail.
            // GetNodeInfo is called here for the record it makes, and its result is dropped.
            for (const std::uint64_t key : {kKeyOf11, std::uint64_t{7}, kKeyOf6, std::uint64_t{3}}) {
                settings.GetNodeInfo(0, key);
            }
        }
    }
    wxColourPickerCtrl& Picker() { return Find<wxColourPickerCtrl>("config_node_colour"); }
    // Asks a fresh configuration for this one key, so the expected colour cannot depend on what
    // the test has stored or on which other nodes are known.
    wxColour Default(std::uint64_t key)
    {
        TavorinStudioConfig fresh;
        return fresh.GetNodeInfo(0, key).colour;
    }
};

TEST_F(PreferencesNodes, NodesAreListedByNumberThenHardwareType)
{
    // The two nodes with number 12 are ordered by type, 6 before 11, and carry the model in
    // brackets. Nodes 3 and 7 have type 0 and show the bare number.
    EXPECT_EQ(Entries("config_node_id"), (std::vector<wxString>{"3", "7", "12 (" + PreferencesModelOf(6) + ")",
                                                                "12 (" + PreferencesModelOf(11) + ")"}));
    EXPECT_EQ(Dialog().GetNodeKeys(), (std::vector<std::uint64_t>{3, 7, kKeyOf6, kKeyOf11}));
    EXPECT_EQ(Chosen("config_node_id"), "3");
    EXPECT_EQ(Picker().GetColour(), wxColour(141, 156, 227));
}

TEST_F(PreferencesNodes, AListedKeyChangesNothingAndANewOneRebuildsTheList)
{
    // Entry 2 is chosen because a rebuild goes back to entry 0, so a selection still at 2 shows
    // that the known key left the list alone.
    Choose("config_node_id", 2);
    Dialog().FillNodeBox(kKeyOf11);
    EXPECT_EQ(Find<wxChoice>("config_node_id").GetSelection(), 2);
    EXPECT_EQ(Entries("config_node_id").size(), 4u);
    // The record for 9 is made before the list hears of the key. The rebuilt list places it
    // between 7 and 12.
    settings.GetNodeInfo(0, 9);
    Dialog().FillNodeBox(9);
    EXPECT_EQ(Entries("config_node_id"), (std::vector<wxString>{"3", "7", "9", "12 (" + PreferencesModelOf(6) + ")",
                                                                "12 (" + PreferencesModelOf(11) + ")"}));
    EXPECT_EQ(Find<wxChoice>("config_node_id").GetSelection(), 0);
}

TEST_F(PreferencesNodes, ANodeTheMainWindowRegistersAppearsInTheList)
{
    Start();
    // The dialog has to exist before AddNode, so that the new entry must arrive through the main
    // window and not through the first filling of the list.
    Dialog();
    OpenNode(kNode);
    frame->AddNode(kNode);
    Pump();
    const wxString added = wxString::Format("%u (%s)", kNode + 100, PreferencesModelOf(11));
    const std::vector<wxString> entries = Entries("config_node_id");
    EXPECT_NE(std::find(entries.begin(), entries.end(), added), entries.end()) << entries.size();
}

TEST_F(PreferencesNodes, ATypedDescriptionStaysPendingAcrossNodesUntilClose)
{
    // Entry 0, node 3, is selected from the start, so the text belongs to it. Going to node 7 and
    // back must bring the text up again while the stored description stays empty.
    Type("config_node_description", "left knee");
    Choose("config_node_id", 1);
    EXPECT_EQ(Text("config_node_description"), "");
    Choose("config_node_id", 0);
    EXPECT_EQ(Text("config_node_description"), "left knee");
    EXPECT_EQ(settings.nodeInfo[3].description, L"");
    // Changing the stored text behind the dialog tells the two sources apart: after Close the
    // field must show "stored", not the pending "left knee".
    settings.nodeInfo[3].description = L"stored";
    Close();
    Dialog().Show();
    EXPECT_EQ(Text("config_node_description"), "stored");
}

TEST_F(PreferencesNodes, TheColourResetGivesTheDefaultAtOnceAndForgetsThePick)
{
    // The reset writes the default into the settings without Apply and drops the pending pick.
    // Otherwise the later Apply would store 10, 20, 30 over the default.
    Pick(wxColour(10, 20, 30));
    Press("config_node_colour_reset");
    EXPECT_EQ(settings.nodeInfo[3].colour, wxColour(141, 156, 227));
    EXPECT_EQ(Picker().GetColour(), wxColour(141, 156, 227));
    EXPECT_TRUE(Dialog().GetPendingColours().empty());
    Apply();
    EXPECT_EQ(settings.nodeInfo[3].colour, wxColour(141, 156, 227));

    settings.GetNodeInfo(0, 1).colour = wxColour(1, 1, 1);
    settings.GetNodeInfo(0, 2).colour = wxColour(2, 2, 2);
    // Nodes 1 and 2 were added behind the dialog. Reverting the page takes them in at entries 0
    // and 1, which is why the loop goes from entry to key through GetNodeKeys.
    Dialog().RevertNodes();
    const std::pair<int, wxColour> resets[] = {{0, wxColour(47, 206, 85)}, {1, wxColour(94, 53, 28)}};
    for (const auto& [entry, colour] : resets) {
        Choose("config_node_id", entry);
        Press("config_node_colour_reset");
        EXPECT_EQ(settings.nodeInfo[Dialog().GetNodeKeys()[entry]].colour, colour) << entry;
    }
}

TEST_F(PreferencesNodes, TheDescriptionResetClearsTheStoredTextAtOnce)
{
    settings.nodeInfo[7].description = L"spare";
    Choose("config_node_id", 1);
    Type("config_node_description", "typed");
    // Cleared after the typing, so the single UpdateColours counted below belongs to the reset
    // button.
    ClearRecords();
    Press("config_node_description_reset");
    EXPECT_EQ(settings.nodeInfo[7].description, L"");
    EXPECT_EQ(Text("config_node_description"), "");
    EXPECT_EQ(Noted("TavorinStudio::UpdateColours(0)"), 1u);
    Close();
    EXPECT_EQ(settings.nodeInfo[7].description, L"") << "Close does not undo a reset";
}

TEST_F(PreferencesNodes, ResetAllDropsEveryPendingEditAndRestoresEveryDefault)
{
    settings.nodeInfo[7].description = L"spare";
    settings.nodeInfo[kKeyOf6].colour = wxColour(5, 5, 5);
    Type("config_node_description", "left knee");
    Pick(wxColour(10, 20, 30));
    // Entry 3 is the node with type 11, so edits are now pending for two nodes, and a reset that
    // dropped just the selected node's edits would fail.
    Choose("config_node_id", 3);
    Type("config_node_description", "right knee");
    ClearRecords();
    Press("config_node_colour_reset_all");
    EXPECT_TRUE(Dialog().GetPendingColours().empty());
    // Refreshing the field may leave a pending description for the node on show. That is accepted
    // as long as it equals the stored text, because applying it then changes nothing.
    for (const auto& [key, description] : Dialog().GetPendingDescriptions()) {
        EXPECT_EQ(description, settings.nodeInfo[key].description) << "only what is shown " << key;
    }
    for (const auto& [key, record] : settings.nodeInfo) {
        EXPECT_EQ(record.colour, Default(key)) << key;
        EXPECT_EQ(record.description, L"") << key;
    }
    EXPECT_EQ(Noted("TavorinStudio::UpdateColours(0)"), 1u);
    EXPECT_EQ(Text("config_node_description"), "");
    // Apply after the reset must find nothing left of "left knee" or of the picked colour.
    Apply();
    EXPECT_EQ(settings.nodeInfo[3].description, L"");
    EXPECT_EQ(settings.nodeInfo[3].colour, Default(3));
}

TEST_F(PreferencesNodes, ApplyStoresThePendingEditsAndRecoloursOnce)
{
    Type("config_node_description", "left knee");
    Pick(wxColour(10, 20, 30));
    // The second pick goes to another node, so Apply has to store edits for a node that is no
    // longer selected, and two changed colours must still lead to one UpdateColours call.
    Choose("config_node_id", 2);
    Pick(wxColour(40, 50, 60));
    ClearRecords();
    Apply();
    EXPECT_EQ(settings.nodeInfo[3].description, L"left knee");
    EXPECT_EQ(settings.nodeInfo[3].colour, wxColour(10, 20, 30));
    EXPECT_EQ(settings.nodeInfo[kKeyOf6].colour, wxColour(40, 50, 60));
    EXPECT_TRUE(Dialog().GetPendingColours().empty());
    EXPECT_TRUE(Dialog().GetPendingDescriptions().empty());
    EXPECT_EQ(Noted("TavorinStudio::UpdateColours(0)"), 1u);
}

// Adds no records, so the node list starts empty and no entry is selected.
class PreferencesWithoutNodes : public PreferencesTest {};

TEST_F(PreferencesWithoutNodes, AnEmptyListIgnoresEditsAndResetAllStillRecolours)
{
    EXPECT_TRUE(Entries("config_node_id").empty());
    // Without a selected node there is no key to file an edit under, so typing and picking must
    // leave both pending maps and the settings empty.
    Type("config_node_description", "nobody");
    Pick(wxColour(10, 20, 30));
    Press("config_node_description_reset");
    Press("config_node_colour_reset");
    EXPECT_TRUE(Dialog().GetPendingColours().empty());
    EXPECT_TRUE(Dialog().GetPendingDescriptions().empty());
    EXPECT_TRUE(settings.nodeInfo.empty());
    ClearRecords();
    Press("config_node_colour_reset_all");
    EXPECT_EQ(Noted("TavorinStudio::UpdateColours(0)"), 1u);
    // An empty list must not be reported as a missing control.
    EXPECT_TRUE(MissingControlLines().empty());
}

}  // namespace
}  // namespace studio::test
