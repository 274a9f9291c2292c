// The preferences dialog's shell as the user meets it: the pages of each
// mode, the page asked for by name, the tooltips, the renderer offered,
// the first showing and what Close gives back.
#include <gtest/gtest.h>

#include <set>

#include <wx/pickerbase.h>
#include <wx/tooltip.h>
#include <wx/xrc/xmlres.h>

#include "wx/controls/MathPlot.h"
#include "wx/layouts/PreferencesFixture.h"

namespace studio::test {
namespace {

using Preferences = PreferencesTest;

// Checks what holds for the dialog as a whole: which pages exist, how a page is asked for, and
// what building, first showing, Apply and Close do across the pages. Dialog() builds the dialog
// from the settings, so tests that depend on a stored value set it before that call or build again
// with Rebuild(). ClearRecords() marks the point after which calls into the main window and the
// library count. The names listed here are the controls that must carry a tooltip, and two tests
// walk through them, one with a complete layout and one with a control removed.
const char* const kTippedControls[] = {"config_global_small_legend",
                                       "config_global_auto_update",
                                       "config_global_store_sensor_settings",
                                       "config_global_open_export",
                                       "config_global_include_network",
                                       "config_global_down_sampling",
                                       "config_global_statistics_period",
                                       "config_global_history",
                                       "config_global_appearance",
                                       "config_global_register_ext",
                                       "config_graph_auto_scaling",
                                       "config_graph_minutes_x",
                                       "config_graph_grid_x",
                                       "config_graph_grid_y",
                                       "config_graph_antialiasing",
                                       "config_graph_gaps",
                                       "config_graph_multithread",
                                       "config_graph_hardware_acceleration",
                                       "config_graph_background",
                                       "config_graph_update_speed",
                                       "config_node_id",
                                       "config_node_description",
                                       "config_node_colour",
                                       "config_node_description_reset",
                                       "config_node_colour_reset",
                                       "config_node_colour_reset_all",
                                       "config_orientation_enable",
                                       "config_orientation_use_compass",
                                       "config_orientation_reset_in_rest",
                                       "config_orientation_default_yaw",
                                       "config_orientation_algorithm",
                                       "config_orientation_algorithm_parameters",
                                       "config_orientation_bias_parameters",
                                       "config_tracker_show_nodes",
                                       "config_tracker_show_angles",
                                       "config_tracker_show_frame",
                                       "config_tracker_show_axes",
                                       "config_tracker_custom_enable",
                                       "config_tracker_custom_file_textbox",
                                       "config_tracker_scale_factor",
                                       "config_body_part",
                                       "config_body_node",
                                       "config_body_length",
                                       "config_body_width",
                                       "config_body_depth",
                                       "config_body_offset",
                                       "config_body_default",
                                       "config_fft_window",
                                       "config_fft_power",
                                       "config_fft_scale_x",
                                       "config_fft_scale_y",
                                       "config_fft_interval",
                                       "config_fft_remove_dc",
                                       "config_fft_averaging",
                                       "config_advanced_debug_level",
                                       "config_pdr_enable",
                                       "config_pdr_parameters"};

wxString PreferencesTipOf(const wxWindow* window)
{
    // A picker passes its tooltip on to the control it holds.
    if (auto* picker = dynamic_cast<wxPickerBase*>(const_cast<wxWindow*>(window))) {
        window = picker->GetPickerCtrl();
    }
    // A name that finds no control and a control without a tooltip both give the empty text.
    return window != nullptr && window->GetToolTip() != nullptr ? window->GetToolTip()->GetTip() : wxString();
}

TEST_F(Preferences, TheExpertHasEightPagesAndShowTabTurnsToTheOneNamed)
{
    EXPECT_EQ(PageLabels(),
              (std::vector<wxString>{"Global", "Graph", "Node", "Orientation", "Tracker", "Body", "FFT", "Advanced"}));
    EXPECT_FALSE(Dialog().IsShown()) << "built hidden";
    Dialog().ShowTab("Advanced");
    Pump();
    EXPECT_EQ(SelectedPage(), "Advanced");
    EXPECT_TRUE(Dialog().IsShown());
    // Labels are matched exactly, including case. An unknown one leaves the page as it was, so
    // after "" and "advanced" the dialog still stands on Advanced.
    Dialog().ShowTab("");
    Dialog().ShowTab("advanced");
    EXPECT_EQ(SelectedPage(), "Advanced") << "no page has either label";
    EXPECT_TRUE(MissingControlLines().empty());
}

// In this mode the Body and Advanced controls do not exist at all, so Apply and RevertAll must
// leave those pages out instead of looking for their controls.
TEST_F(Preferences, TheBeginnerHasSixPagesAndApplyAndRevertLeaveTheExpertsAlone)
{
    StartIn(0);
    EXPECT_EQ(PageLabels(), (std::vector<wxString>{"Global", "Graph", "Node", "Orientation", "Tracker", "FFT"}));
    EXPECT_EQ(Dialog().FindWindow("config_body_depth"), nullptr);
    EXPECT_EQ(Dialog().FindWindow("config_advanced_debug_level"), nullptr);
    // Asking for a page that this mode lacks still shows the dialog, but on the page selected
    // before, here Graph.
    Tabs().SetSelection(1);
    Dialog().ShowTab("Advanced");
    Pump();
    EXPECT_EQ(SelectedPage(), "Graph");
    EXPECT_TRUE(Dialog().IsShown());
    // Building the dialog may leave entries of its own, so the records are emptied and only Apply,
    // Close and RevertAll are judged.
    ClearRecords();
    Apply();
    Close();
    Dialog().RevertAll();
    const std::vector<std::string> journal = JournalEntries();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "MapDialog::InitializePDR()"), 0);
    EXPECT_EQ(LibraryCalls("debug::"), 0u);
    EXPECT_TRUE(MissingControlLines().empty()) << "no page looked for the missing controls";
}

TEST_F(Preferences, EveryControlGetsItsTooltipWithTheStoreDelay)
{
    ASSERT_EQ(std::size(kTippedControls), 57u);
    // A set drops repeated names, so a size of 57 proves that the list names 57 different
    // controls.
    EXPECT_EQ(std::set<std::string>(std::begin(kTippedControls), std::end(kTippedControls)).size(), 57u);
    // The delay is part of the tooltip's text, which is made when the dialog is built. Each value
    // therefore needs a new dialog, and two values show that the number is not fixed.
    for (const unsigned delay : {15U, 20U}) {
        settings.timeoutStoreConfig = delay;
        PreferencesDialog& dialog = Rebuild();
        for (const char* name : kTippedControls) {
            EXPECT_FALSE(PreferencesTipOf(dialog.FindWindow(name)).empty()) << name;
        }
        EXPECT_EQ(
            PreferencesTipOf(dialog.FindWindow("config_global_store_sensor_settings")),
            wxString::Format("Automatically store sensor configurations on the device (%us after applying).", delay));
    }
    EXPECT_EQ(PreferencesTipOf(Dialog().FindWindow("config_fft_interval")),
              "The number of seconds between FFT calculations (minimum 0.1).");
    for (const char* untipped :
         {"config_global_down_sampling_val", "config_graph_update_speed_val", "config_tracker_custom_file_button"}) {
        EXPECT_TRUE(PreferencesTipOf(Dialog().FindWindow(untipped)).empty()) << untipped;
    }
}

// The tooltips are set together or not at all: one missing control leaves all the others without
// theirs. The rest of the dialog is still filled, which is why a second line comes from the revert
// of the Body page.
TEST_F(Preferences, ALayoutWithoutOneTippedControlSetsNoTooltip)
{
    BuildWithout("config_body_depth");
    EXPECT_EQ(MissingControlLines(), (std::vector<wxString>{"Preferences: InitializeTooltips resource unavailable",
                                                            "Preferences: OnChoiceBodyPart resource unavailable"}))
        << "the Body page's revert misses the control too";
    for (const char* name : kTippedControls) {
        EXPECT_TRUE(PreferencesTipOf(Dialog().FindWindow(name)).empty()) << name;
    }
}

// Here the constructor gives up before it fills or binds anything, so a single line is logged. The
// controls from the layout are still there, but the choice is empty, the text is blank and a press
// on Apply reaches no handler.
TEST_F(Preferences, ALayoutWithoutAResetButtonLeavesTheDialogUnfilledAndUnbound)
{
    BuildWithout("config_node_colour_reset");
    EXPECT_EQ(MissingControlLines(), std::vector<wxString>{"PreferencesDialog: Constructor resource unavailable"});
    EXPECT_TRUE(Entries("config_graph_hardware_acceleration").empty());
    EXPECT_TRUE(PreferencesTipOf(Dialog().FindWindow("config_fft_interval")).empty());
    EXPECT_EQ(Text("config_fft_interval"), "");
    ClearRecords();
    Click("config_global_small_legend");
    Apply();
    EXPECT_TRUE(FrameCalls().empty()) << "Apply is not bound";
    // The click on the small legend box was not carried over, so the size keeps its default of 32.
    EXPECT_EQ(settings.legendBitmapSize, 32u);
}

TEST_F(Preferences, TheRendererChoiceOffersThisSystemsRenderersAndReplacesAForeignOne)
{
    // Direct2D exists only on Windows, so on another system the stored renderer cannot be among
    // those offered.
    settings.graphicsRenderer = RENDERER_DIRECT2D;
    settings.antiAliasing = true;
    StartIn(2);
    // Cleared after the start and before the build, so the one call expected below must come from
    // building the dialog.
    ClearRecords();
    Dialog();
    std::vector<wxString> names;
    for (const GraphicsRenderer renderer : mpWindow::GetGraphicsRenderers()) {
        const wxString name = mpWindow::GetRendererStringFromEmum(renderer);
        // Several renderers can share one name. The choice shows each name once, in the order of
        // first appearance.
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(Entries("config_graph_hardware_acceleration"), names);
    EXPECT_EQ(Chosen("config_graph_hardware_acceleration"), names.back());
    const GraphicsRenderer last = mpWindow::GetRendererEnumFromString(names.back());
    // The replacement is written to the settings and passed to the main window at once, without an
    // Apply. The last name offered is the one taken.
    EXPECT_EQ(settings.graphicsRenderer, static_cast<std::uint32_t>(last));
    const std::string applied = "TavorinStudio::SetHardwareAcceleration(" + std::to_string(last) + ", true)";
    EXPECT_EQ(FrameCalls(), std::vector<std::string>{applied});
}

TEST_F(Preferences, ThreadedRenderingIsOfferedOnlyWhereTheRendererDrawsOffTheGuiThread)
{
    settings.multithreadRendering = true;
    const bool supported = mpWindow::IsThreadRenderingSupported();
    auto& box = Find<wxCheckBox>("config_graph_multithread");
    EXPECT_EQ(box.IsEnabled(), supported);
    // The box shows what is in effect, not what is stored: with the setting on but no support it
    // is clear and disabled.
    EXPECT_EQ(box.GetValue(), supported);
    ClearRecords();
    Dialog().ApplyGraph();
    const std::vector<std::string> calls = FrameCalls();
    // The call carries the stored true even where the box is clear, so applying the page does not
    // lose the user's choice. The 50 is the default update interval in milliseconds.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TavorinStudio::SetRendering(50, true)"), calls.end())
        << "the stored choice is passed on either way";
}

TEST_F(Preferences, TheFirstShowingFitsTheDialogOnceAndLaterOnesKeepTheUsersSize)
{
    PreferencesDialog& dialog = Dialog();
    // Larger than the best size in both directions, so that the fitting is bound to change it and
    // can be told from no fitting.
    const wxSize large = dialog.GetBestSize() + wxSize(200, 150);
    dialog.SetSize(large);
    dialog.Show();
    // The size is still the large one straight after Show, and only Pump() runs the queued
    // fitting. Code that needs the final size has to wait for it.
    EXPECT_EQ(dialog.GetSize(), large) << "fitted in a deferred call";
    Pump();
    const wxSize fitted = dialog.GetSize();
    EXPECT_EQ(fitted, dialog.GetBestSize());
    // A size the user chose, 60 by 40 more than the fitted one, must survive hiding and showing,
    // so the fitting may run only once.
    const wxSize users = fitted + wxSize(60, 40);
    dialog.SetSize(users);
    Close();
    dialog.Show();
    Pump();
    EXPECT_EQ(dialog.GetSize(), users);
}

TEST_F(Preferences, ClosingDropsTheEditsOfEveryPageAndStoresNothing)
{
    // Indexing creates the entry for node 3 when it is not there yet. It must exist before the
    // dialog is built, so that the Node page has something to edit.
    settings.nodeInfo[3];
    settings.GetNodeInfo(0, 3);
    PreferencesDialog& dialog = Dialog();
    dialog.Show();
    Click("config_global_small_legend");
    Slide("config_global_down_sampling", 9);
    Spin("config_global_history", 600);
    Click("config_graph_grid_x");
    Slide("config_graph_update_speed", 5);
    Type("config_node_description", "left knee");
    Pick(wxColour(1, 2, 3));
    Choose("config_fft_window", 4);
    Type("config_fft_interval", "2.5");
    Type("config_fft_averaging", "7");
    Choose("config_advanced_debug_level", 6);
    Click("config_pdr_enable");
    // Edits may cause calls while they are made. What is tested is that Close causes none, neither
    // to apply the values nor to undo them.
    ClearRecords();
    Close();
    EXPECT_FALSE(dialog.IsShown());
    // Showing the dialog again reveals whether the controls went back, while the settings are
    // checked separately below. Both are needed, since a restored control could hide a value that
    // was stored.
    dialog.Show();
    Pump();
    EXPECT_FALSE(Ticked("config_global_small_legend"));
    EXPECT_EQ(Find<wxSlider>("config_global_down_sampling").GetValue(), 1);
    EXPECT_EQ(Label("config_global_down_sampling_val"), "1");
    EXPECT_EQ(Find<wxSpinCtrl>("config_global_history").GetValue(), 120);
    EXPECT_FALSE(Ticked("config_graph_grid_x"));
    EXPECT_EQ(Label("config_graph_update_speed_val"), "50ms");
    EXPECT_EQ(Text("config_node_description"), "");
    EXPECT_EQ(Find<wxColourPickerCtrl>("config_node_colour").GetColour(), wxColour(141, 156, 227));
    EXPECT_EQ(Chosen("config_fft_window"), "Rectangular");
    // The page shows seconds and the settings hold milliseconds, so the untouched 500 appears as
    // 0.5.
    EXPECT_EQ(Text("config_fft_interval"), "0.5");
    EXPECT_EQ(Text("config_fft_averaging"), "1");
    EXPECT_EQ(Chosen("config_advanced_debug_level"), "-2");
    EXPECT_FALSE(Ticked("config_pdr_enable"));
    EXPECT_EQ(settings.legendBitmapSize, 32u);
    EXPECT_EQ(settings.plotUpdateDownSampling, 1u);
    EXPECT_EQ(settings.plotHistorySeconds, 120u);
    EXPECT_FALSE(settings.xAxisGrid);
    EXPECT_EQ(settings.plotUpdateInterval, 50u);
    EXPECT_EQ(settings.nodeInfo[3].description, L"");
    EXPECT_EQ(settings.plotUpdateFFTwindow, 0u);
    EXPECT_EQ(settings.plotUpdateFFTinterval, 500u);
    EXPECT_FALSE(settings.pdrEnabled);
    EXPECT_TRUE(FrameCalls().empty());
    EXPECT_EQ(LibraryCalls("FFTInit"), 0u);
    EXPECT_EQ(LibraryCalls("debug::SetLevel"), 0u);
}

TEST_F(Preferences, EveryPageOfTheExpertIsScreenshot)
{
    PreferencesDialog& dialog = Dialog();
    dialog.Show();
    Pump();
    for (size_t page = 0; page < Tabs().GetPageCount(); ++page) {
        Tabs().SetSelection(page);
        // The page just turned to is laid out and its events are run before the picture is taken.
        // The file is named after the tab in small letters, for example "preferences_global".
        dialog.Layout();
        Pump();
        SaveScreenshot(&dialog, "preferences_" + Tabs().GetPageText(page).Lower());
    }
}

}  // namespace
}  // namespace studio::test
