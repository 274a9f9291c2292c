// The map window itself: construction in both user modes, the settings
// panel with apply and revert, tooltips, the step-tracking switch of the
// core and the window's geometry.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/sizer.h>

#include "calc/pdr/PDR_API.h"
#include "wx/tracking/MapDialogFixture.h"

namespace studio::test {
namespace {

using MapDialogTest = MapWindow;

// Puts the map window through its named controls and compares what it leaves in the stored config,
// in the recorded step-tracking calls of the core and in the recording web view. Settings are
// written before Make() because the window reads them while it is being built; the argument is the
// user mode, 0 for novice and 2 for expert. After that, control values go in with ChangeValue,
// Tick or Press, and the results are read from frame->GetConfig() or PdrCalls(). Tests that build
// several windows destroy the frame in between and clear the recorded calls before the part they
// check.
TEST_F(MapDialogTest, MissingReloadButtonLeavesABareWindowWithoutPage)
{
    MakeFrame();
    // Dropping the frame's own pointer first makes GetMapDialog(true) below build a new window
    // while the layout lacks the button.
    frame->GetMapDialog(false).reset();
    WithLayoutWithout("map_reload", wxString(working->Path().string()), [&] {
        map = frame->GetMapDialog(true).get();
    });
    ASSERT_NE(map, nullptr);
    const auto debug = LogTexts(LOGLEVEL_DEBUG);
    EXPECT_NE(std::find(debug.begin(), debug.end(), "MapDialog: Constructor resource unavailable"), debug.end());
    // Showing and pumping gives a page created late its chance to appear, so the zero count covers
    // more than the constructor.
    map->Show();
    Pump();
    EXPECT_EQ(record->created, 0);
    EXPECT_TRUE(record->calls.empty());
}

TEST_F(MapDialogTest, NoviceModeHidesStepTrackingAndNeverTouchesIt)
{
    // A stored view that novice mode does not offer is replaced during construction, 3 by 2 and 1
    // by 0, and the config then holds the replacement.
    for (const auto& [stored, opened] : {std::pair{3, 2}, std::pair{1, 0}}) {
        settings.mapSelection = stored;
        settings.pdrEnabled = true;
        Make(0);
        EXPECT_EQ(frame->GetConfig().mapSelection, opened);
        for (const char* hidden : {"map_view_image", "map_settings_pdr_panel", "map_show_pdr", "map_show_pdr_markers",
                                   "map_reset_pdr", "map_view_plot_pdr"}) {
            EXPECT_FALSE(map->FindWindow(hidden)->IsShown()) << hidden;
        }
        EXPECT_EQ(Find<wxRadioButton>("map_view_plot_gps")->GetLabel(), "Plot");
        // The filter choice shares its sizer with a stretching spacer, which takes the free space
        // left in the row.
        wxSizer* holder = Find<wxChoice>("map_show_gps_filter")->GetContainingSizer();
        ASSERT_NE(holder, nullptr);
        ASSERT_EQ(holder->GetItemCount(), 2U);
        EXPECT_TRUE(holder->GetItem(static_cast<std::size_t>(1))->IsSpacer());
        EXPECT_EQ(holder->GetItem(static_cast<std::size_t>(1))->GetProportion(), 1);
        // pdrEnabled is true here, so the empty call list shows that the user mode holds the calls
        // back and not the switch.
        map->InitializePDR();
        EXPECT_TRUE(PdrCalls().empty());
        DestroyFrame();
        library->calls.clear();
    }
}

TEST_F(MapDialogTest, DefaultSettingsFillThePanel)
{
    Make(2);
    // List fields join their numbers with semicolons, and whole numbers carry no decimals, as in
    // 0;0;1;1.
    const std::pair<const char*, const char*> expected[] = {
        {"map_start_coord", "0;0"},       {"map_start_heading", "0"},      {"map_img_start_coord", "0;0"},
        {"map_img_start_heading", "0"},   {"map_pdr_marker_heading", "0"}, {"map_img_src", ""},
        {"map_img_bounds", "0;0;1;1"}};
    for (const auto& [name, text] : expected) {
        EXPECT_EQ(Field(name)->GetValue(), text) << name;
    }
    EXPECT_EQ(Find<wxChoice>("map_show_gps_filter")->GetSelection(), 1);
    EXPECT_TRUE(Find<wxRadioButton>("map_view_map")->GetValue());
    EXPECT_TRUE(Find<wxCheckBox>("map_plots_gps_autoupdate")->GetValue());
    EXPECT_TRUE(Find<wxCheckBox>("map_plots_pdr_autoupdate")->GetValue());
}

TEST_F(MapDialogTest, ApplyTakesValidFieldsAndMarksTheOthers)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // A pair needs exactly two numbers. One semicolon at the end is accepted, but an empty part in
    // the middle makes the field invalid.
    const Case cases[] = {{"1.5;2", true}, {"1.5;2;", true}, {"1.5", false},
                          {"1.5;2;3", false}, {"1.5;;2", false}, {"1.5;x", false}};
    Make(2);
    TavorinStudioConfig& stored = frame->GetConfig();
    for (const Case& entry : cases) {
        // Refilled on each pass, so that a rejected text must leave 7 and 8 behind and cannot pass
        // on the 1.5 and 2 of an earlier case.
        stored.mapPDRstartCoordX = 7;
        stored.mapPDRstartCoordY = 8;
        stored.mapPDRstartHeading = 0;
        // ChangeValue sends no text event, so the values can reach the config through the apply
        // button alone.
        Field("map_start_coord")->ChangeValue(entry.text);
        Field("map_start_heading")->ChangeValue("45");
        Press("map_apply");
        EXPECT_EQ(IsRed(Field("map_start_coord")), !entry.valid) << entry.text;
        EXPECT_EQ(stored.mapPDRstartCoordX, entry.valid ? 1.5 : 7.0) << entry.text;
        EXPECT_EQ(stored.mapPDRstartCoordY, entry.valid ? 2.0 : 8.0) << entry.text;
        // Fields are judged one by one: the heading of 45 is stored even when the coordinate
        // beside it is refused.
        EXPECT_EQ(stored.mapPDRstartHeading, 45.0) << entry.text;
        EXPECT_FALSE(IsRed(Field("map_start_heading")));
    }

    // Three numbers are too few for the bounds, so X2 keeps its default of 1. An empty image
    // source is valid and replaces the old one.
    Field("map_img_bounds")->ChangeValue("1;2;3");
    Field("map_img_src")->ChangeValue("");
    Field("map_pdr_marker_heading")->ChangeValue("north");
    stored.mapImageSource = "before";
    Press("map_apply");
    EXPECT_TRUE(IsRed(Field("map_img_bounds")));
    EXPECT_EQ(stored.mapImgBoundsX2, 1.0);
    EXPECT_EQ(stored.mapImageSource, "");
    EXPECT_TRUE(IsRed(Field("map_pdr_marker_heading")));

    Press("map_reset");
    for (const char* cleared : {"map_start_coord", "map_start_heading", "map_img_start_coord",
                                "map_img_start_heading", "map_img_bounds"}) {
        EXPECT_FALSE(IsRed(Field(cleared))) << cleared;
    }
    EXPECT_TRUE(IsRed(Field("map_pdr_marker_heading")));
    // The last case, 1.5;x, was refused, so the revert refills the field from the 7 and 8 still in
    // the config.
    EXPECT_EQ(Field("map_start_coord")->GetValue(), "7;8");
    EXPECT_EQ(Field("map_img_bounds")->GetValue(), "0;0;1;1");
}

TEST_F(MapDialogTest, PanelNumbersAreWrittenAndReadInTheCForm)
{
    // Set before Make() because construction fills the panel from the config.
    settings.mapPDRstartCoordX = 52.25;
    settings.mapPDRstartCoordY = -6.5;
    Make(2);
    EXPECT_EQ(Field("map_start_coord")->GetValue(), "52.25;-6.5");
    // The decimal sign is a point whatever the locale, so 1,5 is no number and the field is
    // refused.
    Field("map_img_start_coord")->ChangeValue("1,5;2");
    Press("map_apply");
    EXPECT_TRUE(IsRed(Field("map_img_start_coord")));
}

TEST_F(MapDialogTest, SettingsToggleShowsThePanelAndTheMatchingToggles)
{
    Make(2);
    for (const bool shown : {true, false, true}) {
        // The tick goes to a toggle that can be seen at that moment: the first one hides the open
        // panel, the second one opens the hidden panel.
        Tick(shown ? "map_toggle_settings_panel2" : "map_toggle_settings_panel1", shown);
        EXPECT_EQ(frame->GetConfig().mapShowSettings, shown);
        EXPECT_EQ(map->FindWindow("map_settings_panel")->IsShown(), shown);
        EXPECT_EQ(map->FindWindow("map_toggle_settings_panel1")->IsShown(), shown);
        for (const char* other : {"map_toggle_settings_panel2", "map_toggle_settings_panel3",
                                  "map_toggle_settings_panel4"}) {
            EXPECT_EQ(map->FindWindow(other)->IsShown(), !shown) << other;
        }
        // The toggles stand for one setting, so hidden ones must follow too; otherwise the one
        // that appears next would show the wrong tick.
        for (const char* toggle : {"map_toggle_settings_panel1", "map_toggle_settings_panel2",
                                   "map_toggle_settings_panel3", "map_toggle_settings_panel4"}) {
            EXPECT_EQ(Find<wxCheckBox>(toggle)->GetValue(), shown) << toggle;
        }
    }
}

TEST_F(MapDialogTest, Tooltips)
{
    Make(2);
    const std::pair<const char*, const char*> expected[] = {
        {"map_toggle_settings_panel1", "Hide the settings panel."},
        {"map_toggle_settings_panel4", "Show the settings panel."},
        {"map_view_plot_pdr", "Show the PDR plots."},
        {"map_show_gps_auto_fit", "Automatically fit the track(s) on the screen (every 3s)."},
        {"map_show_gps_filter", "Show invalid GNSS data in map and plots.\nNote: GNSS does need a time fix."},
        {"map_plots_pdr_autoupdate", "Automatically fit the plots to new data."},
        {"map_pdr_marker_heading", "Offset applied to the heading of the PDR markers (value in degrees)"},
        {"map_img_bounds", "The image boundaries in meters (format x;y;w;h).\nThe first two values are the "
                           "bottom-left coordinates, then the width and height."},
        {"map_reload", "Reload the map."},
        {"map_toggle_gps_plots", "Show or hide plots."},
        {"map_reset_pdr", ""},
        {"map_clear_gps_plots", ""},
        {"map_pdr_settings", ""}};
    // FindWindow gives the base window, which is enough for a tooltip, so one loop covers check
    // boxes, buttons and text fields.
    for (const auto& [name, text] : expected) {
        EXPECT_EQ(map->FindWindow(name)->GetToolTipText(), text) << name;
    }
}

TEST_F(MapDialogTest, StepTrackingFollowsTheSwitchInExpertMode)
{
    settings.pdrEnabled = true;
    Make(2);
    // Built from the stored parameters, so the expectation follows their values. This local name
    // hides the fixture's record of the web view.
    const wxString record = "pdr::SetSettings(" + wxString(frame->GetConfig().pdrSettings.ToString()) + ", \"\", 0)";
    EXPECT_EQ(Find<wxStaticText>("map_pdr_info")->GetLabel(), "PDR Enabled");
    EXPECT_EQ(PdrCalls(), (std::vector<wxString>{"pdr::Enable(true)", "pdr::AddListener(listener)", record}));
    ASSERT_EQ(library->pdrListeners.size(), 1U);

    // With the switch unchanged, the parameters are sent again but the listener is not added a
    // second time.
    library->calls.clear();
    map->InitializePDR();
    EXPECT_EQ(PdrCalls(), std::vector<wxString>{record});

    library->calls.clear();
    frame->GetConfig().pdrEnabled = false;
    map->InitializePDR();
    // Switching off runs in the reverse order: the listener leaves before tracking is disabled,
    // and the parameters still go out last.
    EXPECT_EQ(PdrCalls(), (std::vector<wxString>{"pdr::RemoveListener(listener)", "pdr::Enable(false)", record}));
    ASSERT_EQ(library->removedPdrListeners.size(), 1U);
    // The core must get back the very listener it was given, or it would keep calling the old one.
    EXPECT_EQ(library->removedPdrListeners[0], library->pdrListeners[0]);
    EXPECT_EQ(Find<wxStaticText>("map_pdr_info")->GetLabel(), "PDR Disabled");

    library->calls.clear();
    map->InitializePDR();
    EXPECT_EQ(PdrCalls(), std::vector<wxString>{record});
}

TEST_F(MapDialogTest, RestartAndParameterButtons)
{
    Make(2);
    // Make() in expert mode already talks to the core; clearing leaves just the call of the
    // button.
    library->calls.clear();
    Press("map_reset_pdr");
    EXPECT_EQ(PdrCalls(), std::vector<wxString>{"pdr::Reset(\"COM1\", 0)"});
    CallJournal::Get().Clear();
    Press("map_pdr_settings");
    const auto entries = JournalEntries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "PreferencesDialog::ShowTab(Advanced)"), entries.end());
}

TEST_F(MapDialogTest, DestructionRemovesTheListenerButLeavesTrackingOn)
{
    for (const bool enabled : {true, false}) {
        settings.pdrEnabled = enabled;
        Make(2);
        library->calls.clear();
        frame->GetMapDialog(false).reset();
        map = nullptr;
        // The removal runs whether or not a listener exists, with null when tracking was off. No
        // pdr::Enable(false) may follow in either case.
        EXPECT_EQ(PdrCalls(), std::vector<wxString>{enabled ? "pdr::RemoveListener(listener)"
                                                              : "pdr::RemoveListener(null)"});
        DestroyFrame();
    }
}

TEST_F(MapDialogTest, GeometryIsFittedToTheDisplayAndStored)
{
    const wxRect area = wxDisplay(0U).GetClientArea();
    // Larger than the display, so the window is cut down to the client area exactly.
    settings.mapWidth = 4000;
    settings.mapHeight = 3000;
    Make(2);
    EXPECT_EQ(map->GetRect(), area);

    DestroyFrame();
    // Clears the oversized width and height of the first part, which would otherwise decide the
    // placement again.
    settings.ResetConfig();
    settings.mapX = 5000;
    settings.mapY = 5000;
    Make(2);
    const wxRect placed = map->GetRect();
    // A position off the display is replaced by the centre; the tolerance of 2 absorbs the
    // rounding of the halved sizes.
    EXPECT_NEAR(placed.x + placed.width / 2, area.x + area.width / 2, 2);
    EXPECT_NEAR(placed.y + placed.height / 2, area.y + area.height / 2, 2);

    map->SetSize(1000, 900);
    // The new size reaches the config through an event, so the loop has to run before the values
    // can be compared.
    PumpUntil([&] { return frame->GetConfig().mapWidth == 1000; }, std::chrono::seconds(5));
    EXPECT_EQ(frame->GetConfig().mapWidth, 1000);
    EXPECT_EQ(frame->GetConfig().mapHeight, 900);

    map->Show();
    Pump();
    map->Move(30, 40);
    map->Close();
    EXPECT_FALSE(map->IsShown());
    // Closing hides the window, while the frame keeps the same object and its web view for the
    // next opening.
    EXPECT_EQ(frame->GetMapDialog(false).get(), map);
    EXPECT_EQ(frame->GetConfig().mapWidth, 1000);
    // Compared with the window's own position, because a window manager may place it elsewhere
    // than at 30, 40.
    EXPECT_EQ(frame->GetConfig().mapX, map->GetPosition().x);
    EXPECT_EQ(frame->GetConfig().mapY, map->GetPosition().y);
    EXPECT_NE(record->window, nullptr);
}

}  // namespace
}  // namespace studio::test
