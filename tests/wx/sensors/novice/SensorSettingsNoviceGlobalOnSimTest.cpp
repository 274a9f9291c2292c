// The novice dialog's Global page end to end: what the page shows of the
// simulated node, an edit applied and answered, a radio-only change, a
// change made on the node fetched by Request, and the same edit made with
// the pointer and keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "data/Encoding.h"
#include "wx/sensors/novice/NoviceOnSimFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;

// Runs the dialog against a simulated node and compares the bytes of each written record with a
// hex string, which this helper turns into bytes. A test starts the node with StartDefault, edits
// the page by helper calls or by real input, applies, and then waits until the answer has cleared
// the marks. Writes and answers arrive through the event loop, so the tests pump it until a
// condition holds instead of checking at once. Later steps build on the state that earlier ones
// left on the node.
std::vector<std::uint8_t> GlobalOnSimBytes(const char* hex) { return utils::fromHex(wxString(hex).ToStdWstring()); }

class NoviceGlobalOnSim : public NoviceOnSim {
protected:
    void StartDefault() { Start({Global(200), std::make_shared<RadioConfig>()}); }
    std::string Value(const std::string& box) const { return Box(box)->GetValue().ToStdString(); }
    std::string Selection(const std::string& choice) const
    {
        return Choice(choice)->GetStringSelection().ToStdString();
    }
    // Searches the rows by node number, since a row's position says nothing about its node. A node
    // that is not in the list counts as unchecked.
    bool NodeChecked(unsigned node) const
    {
        wxCheckedListCtrl* list = noting->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetNodeID(row) == node) {
                return list->IsChecked(row);
            }
        }
        return false;
    }
    // The whole text of a line must match, not a part of it. The first member of each log entry is
    // ignored.
    bool Logged(const std::string& text)
    {
        const auto lines = LogLines();
        return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.second == text; });
    }
    // Port, node and the remaining seconds must all match, so a countdown that has already moved
    // on to another value is not found.
    bool CountdownOf(unsigned node, std::uint32_t seconds) const
    {
        const auto& all = frame->GetStoreConfigCountdowns();
        return std::any_of(all.begin(), all.end(), [&](const TavorinStudio::StoreConfigCountdown& countdown) {
            return countdown.port == port && countdown.node == node && countdown.seconds == seconds;
        });
    }
    // A real click at the middle of `area` (client coordinates of `window`).
    static void Click(wxWindow* window, const wxRect& area)
    {
        wxUIActionSimulator hand;
        // The simulator takes screen coordinates, hence the conversion. An area at (10, 10) of
        // size 100 x 20 is clicked at (60, 20) of the window.
        hand.MouseMove(window->ClientToScreen(area.GetPosition() + area.GetSize() / 2));
        hand.MouseClick();
    }
    // The same, then the event loop until `done` holds.
    static bool ClickUntil(wxWindow* window, const wxRect& area, const std::function<bool()>& done)
    {
        Click(window, area);
        // The click reaches the window only as its events are handled, so the result is awaited.
        // False means that the condition was not met in time.
        return PumpUntil(done);
    }
};

TEST_F(NoviceGlobalOnSim, AnAppliedRateAndChannelReachTheNodeAndRequestFetchesItsOwnChange)
{
    StartDefault();
    EXPECT_TRUE(NodeChecked(kSimNode));
    EXPECT_EQ(Items("global_sampling_rate"), (Texts{"10000", "8000", "6000", "4000", "2000", "1000", "200"}));
    EXPECT_EQ(Value("global_sampling_rate"), "200");
    EXPECT_EQ(Selection("global_radio_channel"), "11");
    EXPECT_EQ(Items("global_slots"), (Texts{"2", "9", "19", "39"}));
    EXPECT_EQ(Value("global_slots"), "39");
    EXPECT_EQ(Selection("global_transmit_type"), "Wireless");
    EXPECT_TRUE(Find<wxCheckBox>("global_enable_transmit")->GetValue());
    EXPECT_EQ(Label("global_sampling_rate_nodes"), "(39 nodes supported)");
    EXPECT_EQ(Label("global_spm"), "(4 samples per packet)");

    // Half the rate with the same slots halves the samples per packet from 4 to 2 and leaves room
    // for more nodes, 63 instead of 39.
    Type("global_sampling_rate", "100");
    EXPECT_EQ(BoldItems(), Texts{"Global"});
    EXPECT_EQ(Label("global_sampling_rate_nodes"), "(63 nodes supported)");
    EXPECT_EQ(Label("global_spm"), "(2 samples per packet)");
    // Moves the log mark to the present end, so that lines logged before the apply lie behind it.
    logMark = frame->GetLogLines().size();
    EXPECT_EQ(ApplyAndAwait(CONFIG_GLOBAL_SAMPLING), GlobalOnSimBytes("0C 90 07 00 00 64 00 00 02 01 00 00"));
    EXPECT_TRUE(Logged("Sending configuration to Node 5."));
    EXPECT_TRUE(CountdownOf(kSimNode, 15));
    // The library asks again for the kind it wrote; the answer clears the mark.
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    EXPECT_TRUE(sim->Requested(CONFIG_GLOBAL_SAMPLING));
    EXPECT_EQ(Value("global_sampling_rate"), "100");

    // Pick takes an index, so the channel's text is looked up first.
    Pick("global_radio_channel", Choice("global_radio_channel")->FindString("15"));
    // The global record equals the received one: the radio record goes alone.
    EXPECT_EQ(BoldItems(), Texts{"Global"});
    EXPECT_EQ(ApplyAndAwait(CONFIG_RADIO), GlobalOnSimBytes("0E 88 48 0A 0F D0 28 07 03 0F A0 00 00 00"));
    ASSERT_TRUE(UntilAnsweredAndUnmarked());

    // The simulated node is changed behind the dialog's back. The page goes on showing 100 until
    // Request fetches the record.
    TavorinConfig changed;
    changed.AddConfig(Global(500));
    sim->Device().MergeConfig(kSimNode, changed);
    Press("request");
    ASSERT_TRUE(PumpUntil([this] { return Value("global_sampling_rate") == "500"; }))
        << Value("global_sampling_rate");
    EXPECT_EQ(Label("global_sampling_rate_nodes"), "(19 nodes supported)");
}

TEST_F(NoviceGlobalOnSim, ARateTypedWithTheKeyboardIsAppliedWithAClick)
{
    StartDefault();
    // Real clicks land on whatever is on the screen at that point, so the dialog has to be visible
    // before the first one.
    ASSERT_TRUE(PumpUntil([this] { return noting->IsShownOnScreen(); }));
    wxTreeCtrl* tree = Tree();
    // Unselected first, so that the click selects it again.
    wxTreeItemId global = SensorConfigNoviceDialog::SelectedItem(*tree);
    ASSERT_TRUE(global.IsOk());
    tree->Unselect();
    Idle();
    wxRect item;
    // The last argument limits the rectangle to the item's label, so its middle lies on the text
    // and not on the empty part of the row.
    ASSERT_TRUE(tree->GetBoundingRect(global, item, true));
    EXPECT_TRUE(ClickUntil(tree, item, [&] { return Selected() == "Global"; }));
    EXPECT_FALSE(SaveScreenshot(noting, "novice-sim-global").empty());

    wxComboBox* rate = Box("global_sampling_rate");
    const wxRect box(wxPoint(0, 0), rate->GetClientSize());
    // Simulated keys go to the window that has the focus, so typing must wait for it.
    EXPECT_TRUE(ClickUntil(rate, box, [&] { return rate->HasFocus(); }));
    // With all text selected, the typed 100 replaces the shown 200 instead of being inserted into
    // it.
    rate->SelectAll();
    wxUIActionSimulator().Text("100");
    // Both conditions are awaited: the text changes first, and the tree item turns bold only once
    // the edit has been read back.
    ASSERT_TRUE(PumpUntil([&] { return rate->GetValue() == "100" && BoldItems() == Texts{"Global"}; }))
        << rate->GetValue();
    EXPECT_FALSE(SaveScreenshot(noting, "novice-sim-global-edited").empty());

    // The apply is a real click here instead of ApplyAndAwait, so the mark is set by hand, and
    // before the click that leads to the answer.
    MarkReceived();
    auto* apply = noting->FindWindow("sensor_settings_novice_apply");
    Click(apply, wxRect(wxPoint(0, 0), apply->GetClientSize()));
    // The same bytes as in the test above: typing by hand must produce the same write as setting
    // the box by a call.
    EXPECT_EQ(sim->AwaitWrite(CONFIG_GLOBAL_SAMPLING), GlobalOnSimBytes("0C 90 07 00 00 64 00 00 02 01 00 00"));
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    EXPECT_FALSE(SaveScreenshot(noting, "novice-sim-global-applied").empty());
}

}  // namespace
}  // namespace studio::test
