// The expert dialog's page book following the tree: which page an item
// shows, pages loaded once with their handlers, the refreshes a selection
// asks for, the buttons on a replayed source and a page the resources lack.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/radiobut.h>

#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"
#include "wx/sensors/expert/SensorConfigExpertRules.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using SensorConfigExpertPagesLines = std::vector<std::pair<LogLevels, std::string>>;

// Builds the node most of these tests share: global settings, two non-differential boards and
// three bipolar supplies. The tests pick items by tree path, such as Input 5, IEPE Voltage, PH1,
// PH2 and USR, so taking a board or supply away can leave a later Select without its item.
std::shared_ptr<tavorin::TavorinConfig> BroadNode()
{
    auto boards = std::make_shared<tavorin::RaskBoardConfig>();
    for (const unsigned position : {1u, 2u}) {
        tavorin::IndustrialBoardNonDiff board;
        board.stackPosition = static_cast<std::uint8_t>(position);
        boards->nonDiffBoard.push_back(board);
    }
    auto supplies = std::make_shared<tavorin::PowerManagementSettings>();
    // One entry for each instance from 0 to 2, so the Bipolar group gets several items that all
    // lead to the same page.
    for (const unsigned instance : {0u, 1u, 2u}) {
        auto entry = std::make_shared<tavorin::PowerManagementConfigBiPolar>();
        entry->instance = static_cast<std::uint8_t>(instance);
        supplies->configs.push_back(entry);
    }
    auto power = std::make_shared<tavorin::OtherAxisConfig>(0, 1, 0);
    power->specificSensorSettings = supplies;
    return Config({Global(200), boards, Generic(tavorin::CONFIG_OTHER_AXIS, {power})});
}

// Calls the naming rules directly, without a dialog, so a failure here points at the label parsing
// and not at the page book.
TEST_F(SensorConfigExpert, LabelsNameTheirPagesInTableOrder)
{
    struct Case {
        const char* label;
        const char* top;
        const char* page;
        unsigned number;
    };
    // The top-level item decides where a label alone is ambiguous: Channel 12 under Custom
    // Channels gives CustomPanel, while Channel 3 under vyraDAQ gives VyraDAQPanel. The number is
    // 0 when no separate number ends the label, so Accelerometer 2 gives 2 but PH2 gives 0, its
    // digit being part of the word. The last rows fall back to EmptyPanel, among them Global with
    // a trailing space.
    const Case cases[] = {
        {"Accelerometer (High G)", "Sensors", "AccelPanel", 0},
        {"Accelerometer 2", "Sensors", "AccelPanel", 2},
        {"Input 5", "Analog Inputs (All)", "AnalogPanel", 5},
        {"Channel 12", "Custom Channels", "CustomPanel", 12},
        {"Channel 3", "vyraDAQ", "VyraDAQPanel", 3},
        {"PH2", "Power Management", "PowerManagementPanel", 0},
        {"Unknown Triple 15", "Sensors", "UnknownSensorPanel", 15},
        {"Barometer", "Sensors", "PressurePanel", 0},
        {"Time of Flight", "", "TOFPanel", 0},
        {"Sensors", "", "EmptyPanel", 0},
        {"", "", "EmptyPanel", 0},
        {"Global ", "", "EmptyPanel", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expert_rules::PageName(c.label, c.top), c.page) << c.label;
        EXPECT_EQ(expert_rules::ItemNumber(c.label), c.number) << c.label;
    }
}

TEST_F(SensorConfigExpert, SelectedItemsShowTheirPages)
{
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->AddSensorsToTree(*BroadNode(), 5);
    Idle();
    // Counts page-changed events while the selections below switch pages. The handler skips each
    // event so that other handlers still receive it.
    unsigned pageChanges = 0;
    Book()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [&pageChanges](wxBookCtrlEvent& event) {
        ++pageChanges;
        event.Skip();
    });
    // Analog Inputs comes first and again last, so the final step returns to a page that is
    // already loaded.
    const std::pair<const char*, const char*> cases[] = {
        {"Analog Inputs (All)/Input 5", "AnalogPanel"},
        {"Power Management/Bipolar/PH2", "PowerManagementPanel"},
        {"Global", "GlobalPanel"},
        {"Custom Channels", "CustomPanel"},
        {"Analog Inputs (All)/Input 1", "AnalogPanel"},
    };
    for (const auto& [item, page] : cases) {
        Select(item);
        EXPECT_EQ(ShownPage(), page) << item;
    }
    // The IEPE page came with the analog one without being shown; nothing was loaded twice.
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"EmptyPanel", "GlobalPanel", "RadioPanel", "AccelPanel",
                                                     "CompassPanel", "GyroPanel", "PressurePanel",
                                                     "TemperaturePanel", "GNSSPanel", "StatusPanel", "AnalogPanel",
                                                     "IEPEPanel", "PowerManagementPanel", "CustomPanel"}));
    // Pages are switched without a page-changed event. In wxWidgets ChangeSelection behaves that
    // way, while SetSelection would raise the event and make this count rise.
    EXPECT_EQ(pageChanges, 0u);
    SaveScreenshot(dialog, "SensorSettingsExpert-AnalogPanel");
}

// The reverse of the previous load order: IEPE is selected first, so IEPEPanel stands before
// AnalogPanel in the book, and selecting an analog input afterwards adds nothing.
TEST_F(SensorConfigExpert, IEPEFirstLoadsTheAnalogPageAlongside)
{
    // Set before the dialog is built, because the expected page list depends on pages not being
    // prepared in advance.
    settings.createDialogsOnUse = true;
    ASSERT_NE(MakeTreeOnlyDialog(), nullptr);
    dialog->AddSensorsToTree(*BroadNode(), 5);
    Idle();
    Select("IEPE Voltage");
    EXPECT_EQ(ShownPage(), "IEPEPanel");
    Select("Analog Inputs (All)/Input 1");
    EXPECT_EQ(ShownPage(), "AnalogPanel");
    Select("Power Management");
    EXPECT_EQ(ShownPage(), "PowerManagementPanel");
    // A second item of a page that is already loaded, so PowerManagementPanel must still appear
    // once in the list.
    Select("Power Management/Bipolar/USR");
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"GlobalPanel", "IEPEPanel", "AnalogPanel",
                                                     "PowerManagementPanel"}));
}

TEST_F(SensorConfigExpert, PageHandlersAreBoundOnce)
{
    MarkerNotingExpertDialog* noting = MakeNotingDialog();
    noting->AddSensorsToTree(*BroadNode(), 5);
    Idle();
    // Visits the power page, leaves it and comes back. If handlers were bound on each visit, the
    // single press below would leave two markers instead of one.
    for (const char* item : {"Power Management/Bipolar/PH1", "Global", "Power Management"}) {
        Select(item);
    }
    auto* capabilities = dynamic_cast<wxRadioButton*>(Control("sensor_settings_power_radio_capab"));
    ASSERT_NE(capabilities, nullptr);
    // Drops the markers left by the selections, so only the press is counted.
    noting->treeMarkers.clear();
    // The event is built and sent by hand, since wxWidgets raises no command event when a radio
    // button's value is set from code. It carries the control as its object for handlers that ask
    // for the sender.
    wxCommandEvent pressed(wxEVT_RADIOBUTTON, capabilities->GetId());
    pressed.SetEventObject(capabilities);
    capabilities->GetEventHandler()->ProcessEvent(pressed);
    Idle();
    // The configuration/capability choice refills the shown page.
    EXPECT_EQ(noting->treeMarkers, std::vector<int>{kMarkerPageRefill});
}

TEST_F(SensorConfigExpert, SelectionsQueueTheRefreshTheirMarkerAsks)
{
    MarkerNotingExpertDialog* noting = MakeTreeOnlyDialog();
    noting->AddSensorsToTree(*BroadNode(), 5);
    noting->Show();
    Idle();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<int> queued;
    };
    // The selection comes first because it puts AnalogPanel on show, and the three direct updates
    // must leave it there. Refill and full refresh each queue their own marker; the layout update
    // queues none.
    const Case cases[] = {
        {"a user's selection", [this] { Select("Analog Inputs (All)/Input 2"); }, {kMarkerPageRefill}},
        {"a refill", [noting] { noting->OnTreeUpdate(kMarkerPageRefill); }, {kMarkerPageRefill}},
        {"a full refresh", [noting] { noting->OnTreeUpdate(kMarkerFullRefresh); }, {kMarkerFullRefresh}},
        {"a layout after a rebuild", [noting] { noting->OnTreeUpdate(kMarkerPageLayout); }, {}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a marker from the case before cannot satisfy the next one.
        noting->nodeListMarkers.clear();
        c.act();
        Idle();
        EXPECT_EQ(noting->nodeListMarkers, c.queued) << c.what;
        EXPECT_EQ(ShownPage(), "AnalogPanel") << c.what;
    }

    // A message a page asked to keep survives the synthesised layout refresh, not the user's choice.
    noting->ShowInfoBar("Rounded.\n", wxICON_WARNING);
    // The hold applies to the message already shown, so it follows ShowInfoBar. The text reads
    // back without its trailing newline.
    noting->HoldInfoBarMessage();
    noting->OnTreeUpdate(kMarkerPageLayout);
    Idle();
    EXPECT_EQ(noting->GetInfoBarMessage(), "Rounded.");
    Select("Global");
    EXPECT_TRUE(noting->GetInfoBarMessage().empty());
    EXPECT_FALSE(noting->IsInfoBarMessageHeld());

    // Hidden, the page and the buttons follow, but nothing is queued.
    noting->Hide();
    noting->nodeListMarkers.clear();
    Select("Power Management/Bipolar/PH2");
    // This same call queued a full refresh while the dialog was visible, so the empty list below
    // comes from the hidden state alone.
    noting->OnTreeUpdate(kMarkerFullRefresh);
    Idle();
    EXPECT_EQ(ShownPage(), "PowerManagementPanel");
    EXPECT_TRUE(Button("sensor_settings_apply")->IsEnabled());
    EXPECT_EQ(noting->nodeListMarkers, std::vector<int>{});
}

TEST_F(SensorConfigExpert, ReplayedSourceAppliesOnlyCustomChannels)
{
    ASSERT_NE(MakeTreeOnlyDialog(), nullptr);
    Know(5);
    // Stored before the tree is filled, so that the Channel 4 item selected below exists.
    library->customChannels[SerialOf(5)][4] = tavorin::Channel();
    dialog->AddSensorsToTree(*BroadNode(), 5);
    ConnectionInfo replay;
    replay.portName = "log:/x.tvlog";
    frame->SelectConnection(replay, true);
    Idle();
    // Stops the test if the replay did not become the current source, as the button checks would
    // then prove nothing.
    ASSERT_EQ(frame->GetSerial(), "log:/x.tvlog");
    const std::pair<const char*, bool> cases[] = {
        {"Global", false},
        {"Analog Inputs (All)/Input 3", false},
        {"Custom Channels", true},
        {"Custom Channels/Channel 4", true},
        {"Power Management/Bipolar", false},
    };
    // Apply is open for the Custom Channels group and its channel alone, while the node list
    // request stays disabled for all five items.
    for (const auto& [item, applies] : cases) {
        Select(item);
        EXPECT_EQ(Button("sensor_settings_apply")->IsEnabled(), applies) << item;
        EXPECT_FALSE(Button("sensor_settings_node_list_request")->IsEnabled()) << item;
    }
}

TEST_F(SensorConfigExpert, EmptySelectionShowsTheEmptyPageAndForgetsTheShownNode)
{
    MarkerNotingExpertDialog* noting = MakeNotingDialog();
    noting->AddSensorsToTree(*BroadNode(), 5);
    // Moves off the empty page first, so that finding EmptyPanel afterwards shows a real switch.
    Select("Global");
    noting->SetShownNode("COM1", 5);
    noting->ClearSensorTree();
    noting->OnTreeUpdate(0);
    Idle();
    EXPECT_EQ(ShownPage(), "EmptyPanel");
    EXPECT_FALSE(Button("sensor_settings_apply")->IsEnabled());
    EXPECT_FALSE(Button("sensor_settings_node_list_request")->IsEnabled());
    // The port keeps its entry and only the node falls back to 0; at() would throw if the entry
    // had been removed.
    EXPECT_EQ(noting->GetShownNodes().at("COM1"), 0u);
}

TEST_F(SensorConfigExpert, PageMissingFromTheResourcesShowsTheEmptyPage)
{
    // The renamed layout is put in place before the frame and dialog are made, so their lookup of
    // RadioPanel fails.
    UseLayoutVariant(Rename("RadioPanel", "RadioPanelElsewhere"));
    MakeExpertFrame();
    MarkerNotingExpertDialog* noting = MakeNotingDialog();
    auto node = Config({Global(200), std::make_shared<tavorin::RadioConfig>()});
    noting->AddSensorsToTree(*node, 5);
    Select("Global");
    Select("Radio");
    EXPECT_EQ(ShownPage(), "EmptyPanel");
    // A page that failed to load leaves no entry behind, not even a null one.
    EXPECT_EQ(noting->GetPanelPages().count("RadioPanel"), 0u);
    // The ten pages that stand before AnalogPanel in the earlier list, less RadioPanel.
    EXPECT_EQ(PageNames().size(), 9u);
    // Once when the pages were prepared, once for the selection.
    EXPECT_EQ(LogLines(), (SensorConfigExpertPagesLines{{LOGLEVEL_DEBUG, "SensorConfig: SelectPanel resource unavailable"},
                                 {LOGLEVEL_DEBUG, "SensorConfig: SelectPanel resource unavailable"}}));
}

}  // namespace
}  // namespace studio::test
