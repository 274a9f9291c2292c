// The novice dialog's page selection (pages, their change handlers, the
// follow-up events of a tree selection) and node selection (when the tree is
// rebuilt, which page is filled, the title and the no-page fallback).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/statbmp.h>

#include "data/config/ADC2Config.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/SensorSettingsNoviceTreeFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using namespace tavorin;
using SensorSettingsNovicePagesLines = std::vector<std::pair<LogLevels, std::string>>;
using Selections = std::vector<std::tuple<std::string, bool, unsigned>>;

std::shared_ptr<SingleAxisConfig> DAQChannel(std::uint8_t instance)
{
    // The channel number becomes a single set bit: channel 1 gives 0x01 and channel 3 gives 0x04.
    // The number has to lie between 1 and 8, since 0 would shift by a negative count and 9 would
    // be cut to an empty mask by the 8-bit cast.
    auto descriptor = std::make_shared<SingleAxisConfig>(2, 1, 0);
    descriptor->instanceMask = static_cast<std::uint8_t>(1u << (instance - 1));
    return descriptor;
}

// A node with a page of every kind.
TavorinConfig EveryKind()
{
    // Two boards at different stack positions, so that the record holds more than one entry.
    auto boards = std::make_shared<RaskBoardConfig>();
    boards->nonDiffBoard.resize(2);
    boards->nonDiffBoard[0].stackPosition = 1;
    boards->nonDiffBoard[1].stackPosition = 2;
    auto ima = std::make_shared<IMAConfig>();
    ima->enableSampling = true;
    ima->samplingChannel = 2;
    // The configuration is returned by value, so each test that calls this works on an object of
    // its own. The first number of a descriptor shows up in the tree text of an unknown sensor:
    // QuadAxisConfig(4, 1, 0) is the "Unknown Quad 4" that a later test chooses.
    return *Config({std::make_shared<GlobalSamplingConfig>(), std::make_shared<RadioConfig>(),
                    Generic(CONFIG_TRIPLE_AXIS, {std::make_shared<TripleAxisConfig>(0, 1, 0),
                                               std::make_shared<TripleAxisConfig>(3, 1, 0),
                                               std::make_shared<TripleAxisConfig>(15, 1, 0)}),
                    Generic(CONFIG_SINGLE_AXIS, {std::make_shared<SingleAxisConfig>(3, 1, 0), DAQChannel(1),
                                               DAQChannel(2), DAQChannel(3)}),
                    Generic(CONFIG_QUAD_AXIS, {std::make_shared<QuadAxisConfig>(4, 1, 0)}),
                    Generic(CONFIG_DUAL_AXIS, {std::make_shared<DualAxisConfig>(3, 1, 0)}),
                    Generic(CONFIG_OTHER_AXIS,
                          {std::make_shared<OtherAxisConfig>(0, 1, 0), std::make_shared<OtherAxisConfig>(2, 1, 0)}),
                    boards, std::make_shared<ADC2Config>(), ima, std::make_shared<StatusConfig>()});
}

// Raises a control's change event as the toolkit does: from the control, up to the dialog.
std::size_t ReadBacksOf(NotingNoviceDialog& dialog, const char* control, wxEventType type)
{
    // The result is the number of read-backs this one event caused, not the total, so callers need
    // not clear the recordings between two controls.
    wxWindow* window = dialog.FindWindow(control);
    // An ASSERT cannot be used in a function that returns a value, so a missing control is
    // reported here and the early return below keeps the null pointer from being used.
    EXPECT_NE(window, nullptr) << control;
    if (window == nullptr) {
        return 0;
    }
    const std::size_t before = dialog.readBacks.size();
    // The event carries the control's id and object, as a real one would, so handlers that look at
    // either find what they expect. Command events climb from child to parent, which is how this
    // one gets to the dialog.
    wxCommandEvent change(type, window->GetId());
    change.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(change);
    // ProcessEvent returns after the handlers have run, so the difference can be taken at once
    // without idling.
    return dialog.readBacks.size() - before;
}

TEST_F(NoviceTree, PreparedPagesAreSwitchedToAndTheirHandlersBoundOnce)
{
    ASSERT_NE(MakeNoting(), nullptr);
    noting->AddSensorsToTree(*Config({std::make_shared<GlobalSamplingConfig>()}), 3);
    Idle();
    EXPECT_EQ(ShownPage(), "GlobalPanel");
    EXPECT_EQ(Book()->GetSelection(), 1);
    EXPECT_EQ(Book()->GetPageCount(), 9u);
    // Another page is asked for before the events are raised, with the flag that prepares a page
    // instead of showing it. The controls below belong to several pages, most of which have not
    // been on display.
    noting->SelectPanel("vyraDAQ", "", true);

    struct Case {
        const char* control;
        wxEventType type;
        std::size_t readBacks;
    };
    // The slots box is listed twice because picking an entry and typing a text are different
    // events, and each has to lead to exactly one read-back.
    const Case cases[] = {
        {"sensor_settings_novice_global_radio_disable", wxEVT_CHECKBOX, 1},
        {"sensor_settings_novice_global_slots", wxEVT_COMBOBOX, 1},
        {"sensor_settings_novice_global_slots", wxEVT_TEXT, 1},
        {"sensor_settings_novice_global_trigger_source", wxEVT_CHOICE, 1},
        {"sensor_settings_novice_accel_adjust_offset", wxEVT_CHECKBOX, 1},
        {"sensor_settings_novice_gyro_scaling_Z", wxEVT_TEXT, 1},
        {"sensor_settings_novice_pressure_range", wxEVT_CHOICE, 1},
        {"sensor_settings_novice_gps_enable_ehve", wxEVT_CHECKBOX, 1},
        {"sensor_settings_novice_vyra_channel_charge", wxEVT_RADIOBUTTON, 1},
        {"sensor_settings_novice_vyra_channel_420ma_gain", wxEVT_TEXT, 1},
        // Bound to another kind of event only.
        {"sensor_settings_novice_global_radio_disable", wxEVT_TEXT, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.control);
        EXPECT_EQ(ReadBacksOf(*noting, test.control, test.type), test.readBacks);
    }

    // The fills' blocker on the dialog holds every one of them back.
    wxEventBlocker fill(noting);
    // The blocker sits on the dialog until the end of the scope. Events still start at the
    // control, but on their way up they stop at the dialog, so the rows that counted 1 before now
    // count 0.
    for (const Case& test : cases) {
        EXPECT_EQ(ReadBacksOf(*noting, test.control, test.type), 0u) << test.control;
    }
}

TEST_F(NoviceTree, MadeUpEventsOnlyAdjustTheirPage)
{
    ASSERT_NE(MakeNoting(), nullptr);
    // The handlers are called directly, and none of these events has an event object, unlike those
    // of ReadBacksOf. That is what makes them recognisable as made up rather than raised by a
    // control.
    wxCommandEvent own(wxEVT_COMBOBOX, 0);
    noting->OnChangeSamplingRate(own);
    noting->OnSelectTriggerSource(own);
    wxCommandEvent adopt(wxEVT_CHECKBOX, XRCID("sensor_settings_novice_accel_adjust_scaling"));
    adopt.SetExtraLong(1);
    // The same event goes to both check handlers, although its id is that of the scaling box.
    noting->OnCheckScale(adopt);
    noting->OnCheckOffset(adopt);
    wxCommandEvent mode(wxEVT_CHOICE, XRCID("sensor_settings_novice_analog_adc_input_mode"));
    noting->OnChoiceAnalogMode(mode);
    // Five handler calls have been made by now, and not one may have read the page back as if a
    // user had edited it.
    EXPECT_TRUE(noting->readBacks.empty());
}

TEST_F(NoviceTree, PagesCreatedOnUseAreAppendedOnceWithTheirHandlers)
{
    // This has to be set before the dialog is made. With it the book starts without prepared
    // pages, so one page is expected here where the first test counts nine.
    settings.createDialogsOnUse = true;
    ASSERT_NE(MakeNoting(), nullptr);
    noting->AddSensorsToTree(*Config({std::make_shared<IMAConfig>(), std::make_shared<StatusConfig>()}), 3);
    Idle();
    EXPECT_EQ(PageNames(), std::vector<std::string>{"IMAPanel"});
    EXPECT_EQ(ShownPage(), "IMAPanel");
    const std::pair<const char*, wxEventType> controls[] = {
        {"sensor_settings_novice_ima_sampling_rate", wxEVT_COMBOBOX},
        {"sensor_settings_novice_ima_enable_sampling", wxEVT_CHECKBOX},
        {"sensor_settings_novice_ima_transmit", wxEVT_CHECKBOX},
        {"sensor_settings_novice_ima_log", wxEVT_CHECKBOX},
        {"sensor_settings_novice_ima_interval", wxEVT_TEXT},
        {"sensor_settings_novice_ima_values", wxEVT_COMBOBOX},
    };
    // Status is new and gets appended, while going back to IMA must find the existing page. A
    // second IMAPanel in the list would mean that pages are created on each selection.
    Choose("Status");
    Choose("IMA");
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"IMAPanel", "StatusPanel"}));
    EXPECT_EQ(ShownPage(), "IMAPanel");
    // The page was selected twice by now, and one event must still give one read-back.
    for (const auto& [control, type] : controls) {
        EXPECT_EQ(ReadBacksOf(*noting, control, type), 1u) << control;
    }

    // Several item texts can lead to the same page, and numbered items such as "Input 4" or
    // "Channel 1" are matched to the page of their kind. The tree holds none of these sensors, so
    // the text alone decides.
    const std::pair<const char*, const char*> mapping[] = {
        {"Accelerometer (High G)", "AccelPanel"}, {"Unknown Dual 3", "UnknownSensorPanel"},
        {"Input 4", "AnalogPanel"},               {"Channel 1", "VyraDAQPanel"},
        {"Sensor Excitation", "PowerManagementPanel"}, {"Sensors", "EmptyPanel"},
        {"", "EmptyPanel"},
    };
    for (const auto& [text, panel] : mapping) {
        noting->SelectPanel(text, "", false);
        EXPECT_EQ(ShownPage(), panel) << text;
    }

    // The analog page's picture.
    auto* image = dynamic_cast<wxStaticBitmap*>(noting->FindWindow("sensor_settings_novice_analog_image"));
    // A wrong control type gives null from the cast just as a missing control does, so this one
    // check covers both.
    ASSERT_NE(image, nullptr);
    const wxSize size(400, 105);
    const wxImage shown = image->GetBitmap().ConvertToImage();
    const wxImage expected = TavorinStudio::GetBitmapBundle("analog", size, false).GetBitmap(size).ConvertToImage();
    ASSERT_TRUE(expected.IsOk());
    ASSERT_EQ(shown.GetSize(), size);
    // The size is asserted first because the comparison reads 400 * 105 * 3 = 126000 bytes, three
    // colour bytes per pixel, from both buffers.
    EXPECT_TRUE(std::equal(shown.GetData(), shown.GetData() + size.GetWidth() * size.GetHeight() * 3,
                           expected.GetData()));
    EXPECT_EQ(LogLines(), SensorSettingsNovicePagesLines{});
}

TEST_F(NoviceTree, ASelectionIsFollowedByTheRefillItsMarkerAsks)
{
    ASSERT_NE(MakeNoting(), nullptr);
    noting->AddSensorsToTree(*Config({std::make_shared<GlobalSamplingConfig>(), std::make_shared<StatusConfig>()}), 3);
    Idle();
    // The dialog has to be visible for the follow-up events checked below; the last part of this
    // test shows that a hidden one posts none.
    noting->Show();
    Idle();

    // A user selection: the page's message no longer holds the bar, which goes.
    noting->ShowInfoBar("Invalid sampling rate!\n", wxICON_ERROR);
    // The message has to be tied to the page after it is shown, otherwise the selection below
    // would have no held message to drop.
    noting->HoldInfoBarByPage();
    // Building the tree and showing the dialog have left recordings of their own. They are dropped
    // so that the markers below come from the user's selection alone.
    noting->Forget();
    Choose("Status");
    // These four checks come before Idle, so they cover what the selection does at once. The two
    // marker checks after Idle cover what it only posts.
    EXPECT_FALSE(noting->IsInfoBarHeldByPage());
    EXPECT_EQ(noting->GetInfoBarMessage(), "");
    EXPECT_EQ(ShownPage(), "StatusPanel");
    EXPECT_TRUE(NodeButtonsEnabled(true));
    Idle();
    // The selection posts a tree update with marker 0, and handling that posts a node list update
    // which asks for a refill of the page.
    EXPECT_EQ(noting->treeMarkers, std::vector<int>{0});
    EXPECT_EQ(noting->listMarkers, std::vector<int>{kMarkerPageRefill});

    struct Case {
        int marker;
        std::vector<int> posted;
    };
    // A full refresh is handed on to the node list with the same marker, while a layout request
    // ends at the tree and posts nothing further.
    const Case cases[] = {{kMarkerFullRefresh, {kMarkerFullRefresh}}, {kMarkerPageLayout, {}}};
    for (const Case& test : cases) {
        noting->Forget();
        noting->OnTreeUpdate(test.marker);
        // The follow-up is posted, not called, so it is recorded only once the event queue has
        // run.
        Idle();
        EXPECT_EQ(noting->listMarkers, test.posted) << test.marker;
    }

    // Hidden: the page changes and nothing follows.
    noting->Hide();
    noting->AddSensorsToTree(*Config({std::make_shared<GlobalSamplingConfig>(), std::make_shared<StatusConfig>()}), 3);
    Choose("Global");
    noting->Forget();
    noting->SelectPanel("", "", false);
    noting->OnTreeUpdate(kMarkerPageLayout);
    Idle();
    EXPECT_EQ(ShownPage(), "GlobalPanel");
    EXPECT_TRUE(noting->listMarkers.empty());
}

TEST_F(NoviceTree, AnEmptiedTreeShowsNoPageForNoNode)
{
    ASSERT_NE(MakeNoting(), nullptr);
    noting->AddSensorsToTree(*Config({std::make_shared<StatusConfig>()}), 3);
    Idle();
    // The title is shown and a node is set on purpose, so that the hidden title and node 0 at the
    // end are results of emptying the tree and not leftovers of the start.
    Title()->Show();
    noting->SetShownNode("COM1", 3);
    noting->AddSensorsToTree(TavorinConfig(), 3);
    Idle();
    EXPECT_EQ(ShownPage(), "EmptyPanel");
    EXPECT_FALSE(Title()->IsShown());
    EXPECT_TRUE(NodeButtonsEnabled(false));
    EXPECT_EQ(ShownNode(), 0u);
}

TEST_F(NoviceTree, AReplayedFilesNodesCannotBeConfigured)
{
    ASSERT_NE(MakeNoting("log:/d/a.tvlog"), nullptr);
    // The serial names a log file instead of a port, and the dialog has to have taken it over
    // before the buttons mean anything here.
    ASSERT_EQ(frame->GetSerial(), "log:/d/a.tvlog");
    noting->AddSensorsToTree(*Config({std::make_shared<GlobalSamplingConfig>(), std::make_shared<StatusConfig>()}), 3);
    // Pages are still chosen and shown as for a live node, and only the node buttons stay off. The
    // same Status item on a live node enables them in the marker test above.
    for (const char* item : {"Status", "Global"}) {
        Choose(item);
        EXPECT_EQ(ShownPage(), item + std::string("Panel"));
        EXPECT_TRUE(NodeButtonsEnabled(false)) << item;
    }
}

TEST_F(NoviceTree, TheMarkerDecidesWhetherTheTreeIsRebuilt)
{
    ASSERT_NE(MakeNoting(), nullptr);
    ListNodes({3, 5});
    // Both nodes are known before the focus moves, and their configurations differ, so the items
    // tell which of the two the tree was built from.
    noting->Receive("COM1", 3, *Config({std::make_shared<StatusConfig>()}));
    noting->Receive("COM1", 5, *Config({std::make_shared<GlobalSamplingConfig>(), std::make_shared<StatusConfig>()}));
    noting->SetShownNode("COM1", 3);
    noting->Forget();
    // Node 3 is shown and node 5 gets the focus. The plain marker 0 is enough for a rebuild here
    // because the two nodes differ.
    Focus(5);
    EXPECT_EQ(noting->listMarkers, std::vector<int>{0});
    EXPECT_EQ(noting->rebuilds, std::vector<unsigned>{5});
    EXPECT_EQ(Items(), (std::vector<std::string>{"Global", "Status", "Sampling Channels"}));
    // Filled for node 5, which the page then shows.
    ASSERT_FALSE(noting->selections.empty());
    EXPECT_EQ(noting->selections.front(), std::make_tuple(std::string("Global"), false, 5u));
    EXPECT_EQ(ShownNode(), 5u);

    struct Case {
        const char* what;
        unsigned shown;
        int marker;
        std::vector<unsigned> rebuilds;
        bool filled;
    };
    // The focus stays on node 5 in all rows, and only the shown node and the marker vary. A full
    // refresh rebuilds even for the shown node, a refill does not rebuild even for another node,
    // and marker 0 rebuilds only when shown and focused node differ, as with 0 against 5 in the
    // last row.
    const Case cases[] = {
        {"a plain focus event for the shown node", 5, 0, {}, false},
        {"999 for the shown node", 5, kMarkerFullRefresh, {5}, true},
        {"997 for the shown node", 5, kMarkerPageRefill, {}, true},
        {"997 for another node", 3, kMarkerPageRefill, {}, true},
        {"a focus event after the node was forgotten", 0, 0, {5}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        noting->SetShownNode("COM1", test.shown);
        noting->Forget();
        noting->OnNodeListUpdate(test.marker);
        Idle();
        EXPECT_EQ(noting->rebuilds, test.rebuilds);
        // Where a fill is expected, only the first selection is compared, since others may follow
        // it. Where none is expected, the whole list has to be empty.
        if (test.filled) {
            ASSERT_FALSE(noting->selections.empty());
            EXPECT_EQ(noting->selections.front(), std::make_tuple(std::string("Global"), false, 5u));
        } else {
            EXPECT_EQ(noting->selections, Selections{});
        }
    }
}

TEST_F(NoviceTree, TitlesAndTheFallbackOfPagesNotFilled)
{
    ASSERT_NE(MakeNoting(), nullptr);
    ListNodes({5});
    Focus(5);
    noting->Receive("COM1", 5, EveryKind());
    // The configuration arrives after the node got the focus, so a full refresh is requested to
    // build the tree from it.
    noting->OnNodeListUpdate(kMarkerFullRefresh);
    Idle();
    struct Case {
        const char* item;
        const char* title;
    };
    const Case cases[] = {
        {"vyraDAQ", "vyraDAQ Settings"},
        {"Unknown Quad 4", "Unknown Quad 4 Settings"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.item);
        Choose(test.item);
        // The buttons are on and the title is shown before the refill, so each opposite value
        // below is caused by the refill.
        EXPECT_TRUE(NodeButtonsEnabled(true));
        Title()->Show();
        noting->SetShownNode("COM1", 5);
        noting->OnNodeListUpdate(kMarkerPageRefill);
        Idle();
        // The label is set even though the title is then hidden: the text is updated before the
        // fallback to the empty page takes place.
        EXPECT_EQ(Title()->GetLabel(), test.title);
        EXPECT_FALSE(Title()->IsShown());
        EXPECT_EQ(ShownPage(), "EmptyPanel");
        EXPECT_TRUE(NodeButtonsEnabled(false));
        // The shown node is reset to 0, so by the rule of the previous test the next plain focus
        // event rebuilds the tree.
        EXPECT_EQ(ShownNode(), 0u);
    }

    // A page that is filled shows with its title and keeps its node.
    Choose("Global");
    noting->SetShownNode("COM1", 5);
    noting->OnNodeListUpdate(kMarkerPageRefill);
    Idle();
    // The same steps as in the loop, with the opposite outcome, because this page gets filled.
    EXPECT_EQ(Title()->GetLabel(), "Global Settings");
    EXPECT_TRUE(Title()->IsShown());
    EXPECT_EQ(ShownPage(), "GlobalPanel");
    EXPECT_TRUE(NodeButtonsEnabled(true));
    EXPECT_EQ(ShownNode(), 5u);

    // The DAQ page prepares the excitation page without showing it.
    noting->SetShownNode("COM1", 5);
    Choose("vyraDAQ");
    noting->Forget();
    noting->OnNodeListUpdate(kMarkerPageRefill);
    // The list is read without idling, so it holds what the call itself did, in order. The true in
    // the second entry is the flag for preparing a page only, and the node is still 5 in all three
    // entries.
    EXPECT_EQ(noting->selections, (Selections{{"vyraDAQ", false, 5}, {"Sensor Excitation", true, 5}, {"", false, 5}}));
    EXPECT_EQ(noting->GetPanelPages().count("PowerManagementPanel"), 1u);
    EXPECT_EQ(LogLines(), SensorSettingsNovicePagesLines{});
}

TEST_F(NoviceTree, WithoutAFocusedNodeTheTreeShrinksToItsRoot)
{
    ASSERT_NE(MakeNoting(), nullptr);
    // The tree is filled directly while no node is listed or focused, so there is something for
    // the full refresh below to remove.
    noting->AddSensorsToTree(EveryKind(), 5);
    Idle();
    noting->OnNodeListUpdate(kMarkerFullRefresh);
    Idle();
    EXPECT_EQ(Items(), std::vector<std::string>{});
    // The root is not part of Items(), so the empty list above and a remaining root do not
    // contradict each other.
    EXPECT_EQ(Tree()->GetItemText(Tree()->GetRootItem()), "Root");
    EXPECT_EQ(ShownPage(), "EmptyPanel");
    EXPECT_TRUE(NodeButtonsEnabled(false));

    // A listed node without a configuration is the same.
    ListNodes({7});
    Focus(7);
    EXPECT_EQ(Items(), std::vector<std::string>{});
    EXPECT_EQ(ShownPage(), "EmptyPanel");
}

TEST_F(NoviceTree, WithoutTheTitleNodeSelectionOnlySaysSo)
{
    // The layout has to be replaced before the dialog is made from it. The control still exists
    // under its new name, but a lookup by the old name fails.
    UseLayoutVariant(Rename("sensor_settings_novice_title", "renamed_title"));
    ASSERT_NE(MakeNoting(), nullptr);
    noting->Receive("COM1", 5, EveryKind());
    noting->OnNodeListUpdate(kMarkerFullRefresh);
    EXPECT_EQ(LogLines(), (SensorSettingsNovicePagesLines{{LOGLEVEL_DEBUG, "SensorConfig: OnNodeListClicked resource unavailable"}}));
    // A full refresh would otherwise rebuild the tree, so the empty lists show that the method
    // stopped before both rebuilding and selecting.
    EXPECT_TRUE(noting->rebuilds.empty());
    EXPECT_TRUE(noting->selections.empty());
}

TEST_F(NoviceTree, ScreenshotOfATreeOfEveryKind)
{
    settings.sensorSettingsNvWidth = 760;
    settings.sensorSettingsNvHeight = 620;
    ASSERT_NE(MakeNoting(), nullptr);
    noting->Show();
    // Showing a window can take some turns of the event loop, so the test waits until it is really
    // on screen before going on.
    PumpUntil([this] { return noting->IsShownOnScreen(); });
    ListNodes({5});
    noting->Receive("COM1", 5, EveryKind());
    noting->Mark("COM1", 5, {"Accelerometer", "Input 2"}, {});
    Focus(5);
    Choose("Input 6");
    Idle();
    // Checked before the picture is taken, so that a wrong selection fails the test instead of
    // only showing up in the image.
    EXPECT_EQ(Selected(), "Input 6");
    SaveScreenshot(noting, "SensorSettingsNovice-Tree");
    noting->Hide();
}

}  // namespace
}  // namespace studio::test
