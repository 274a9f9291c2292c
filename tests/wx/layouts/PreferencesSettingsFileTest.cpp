// Nothing a user set in the preferences is lost: applied in one start of
// the main window with the real settings file under a temporary home, and
// shown again at the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>

#include <wx/combobox.h>
#include <wx/fileconf.h>

#include "wx/app/StudioStart.h"
#include "wx/controls/GlPane.h"
#include "wx/layouts/PreferencesFixture.h"
#include "wx/tracking/TrackerDialog.h"

namespace studio::test {
namespace {

// Plays two starts of the program inside one test. StartFromFile opens the main window on the
// settings file, the test edits and applies, Stop closes the window and releases the file, and a
// second StartFromFile must bring the values back. Both starts share one process, so whatever
// lives outside the window and the file survives Stop, and a test has to overwrite it before it
// can trust what the second start shows.
class PreferencesSettingsFile : public PreferencesTest {
protected:
    // A start as the program makes it: the settings read from the file,
    // the expert mode, the main window on them.
    void StartFromFile()
    {
        // The settings object outlives the main window. Without the reset, values left from the
        // first start would pass for values read from the file.
        settings.ResetConfig();
        file = studio::OpenSettingsFile(settings, TavorinStudio::GetResourceDir(), false);
        // A plain pointer to the object that file owns, so Stop has to clear both together.
        settingsFile = file.get();
        // Set after the file has been read, so that these two values hold whatever the file says
        // about them.
        settings.createDialogsOnUse = true;
        settings.autoUpdate = false;
        StartIn(2);
    }
    // The main window closed as the user closes it; it stores the settings.
    void Stop()
    {
        // The preferences dialog is let go before the main window it was obtained from is closed.
        frame->GetPreferencesDialog(false).reset();
        // With true, the close cannot be vetoed by a handler.
        frame->Close(true);
        Pump();
        PumpUntil([] { return true; }, std::chrono::seconds(1));
        // wxWidgets deletes a closed top-level window during idle processing, so an idle pass is
        // run here, while the settings file is still open.
        wxTheApp->ProcessIdle();
        // The window is gone by now, and the fixture must not keep a pointer to it.
        frame = nullptr;
        // Released after the window has stored its settings, because a wxFileConfig writes its
        // pending changes when it is destroyed. The next start then opens the file anew.
        file.reset();
        settingsFile = nullptr;
    }
    wxColour Shown() { return Find<wxColourPickerCtrl>("config_node_colour").GetColour(); }
    // The part is chosen first, because the other controls show and edit the part that is
    // selected. The sliders count hundredths of the stored size: a length of 30 becomes 0.30.
    void ShowBody(int part, const wxString& node, int length, int width, int depth, int offset)
    {
        Choose("config_body_part", part);
        Find<wxComboBox>("config_body_node").SetValue(node);
        Slide("config_body_length", length);
        Slide("config_body_width", width);
        Slide("config_body_depth", depth);
        Choose("config_body_offset", offset);
    }
    // Selects the part and returns its controls in the order of ShowBody's arguments after the
    // part: node, length, width, depth, offset. The two can thus be compared number by number.
    std::vector<int> ShownBody(int part)
    {
        Choose("config_body_part", part);
        long node = -1;
        Find<wxComboBox>("config_body_node").GetValue().ToLong(&node);
        return {static_cast<int>(node), Find<wxSlider>("config_body_length").GetValue(),
                Find<wxSlider>("config_body_width").GetValue(), Find<wxSlider>("config_body_depth").GetValue(),
                Find<wxChoice>("config_body_offset").GetSelection()};
    }

    // Keeps the settings file open between StartFromFile and Stop; settingsFile merely points into
    // it.
    std::shared_ptr<wxFileConfig> file;
};

TEST_F(PreferencesSettingsFile, EveryAppliedPageIsThereAtTheNextStart)
{
    StartFromFile();
    // Asking for a node's record creates it, which gives the node page the entries 3 and 7. This
    // has to precede RevertAll, which loads the pages from the settings.
    settings.GetNodeInfo(0, 3);
    settings.GetNodeInfo(0, 7);
    Dialog().RevertAll();
    // A click toggles, so this line relies on the box being unticked after the reset. The SetBox
    // calls below name the state they want.
    Click("config_global_small_legend");
    Spin("config_global_statistics_period", 5);
    Spin("config_global_history", 300);
    Slide("config_global_down_sampling", 4);
    SetBox("config_graph_grid_x", true);
    SetBox("config_graph_grid_y", true);
    SetBox("config_graph_gaps", true);
    Choose("config_graph_background", 2);
    Slide("config_graph_update_speed", 3);
    Choose("config_fft_window", 3);
    Spin("config_fft_power", 10);
    Type("config_fft_interval", "0.15");
    Choose("config_fft_scale_x", 1);
    Type("config_fft_averaging", "8");
    Click("config_pdr_enable");
    // No node has been chosen yet, so the first entry, node 3, receives this text and colour.
    Type("config_node_description", "left knee");
    Pick(wxColour(10, 20, 30));
    // Switches to node 7 with node 3 still unapplied. The single Apply below must store the edits
    // of both nodes.
    Choose("config_node_id", 1);
    Type("config_node_description", "right knee");
    Pick(wxColour(40, 50, 60));
    Apply();
    Stop();

    StartFromFile();
    EXPECT_TRUE(Ticked("config_global_small_legend"));
    EXPECT_EQ(Find<wxSpinCtrl>("config_global_statistics_period").GetValue(), 5);
    EXPECT_EQ(Find<wxSpinCtrl>("config_global_history").GetValue(), 300);
    EXPECT_EQ(Find<wxSlider>("config_global_down_sampling").GetValue(), 4);
    EXPECT_TRUE(Ticked("config_graph_grid_x"));
    EXPECT_TRUE(Ticked("config_graph_grid_y"));
    EXPECT_TRUE(Ticked("config_graph_gaps"));
    EXPECT_EQ(Chosen("config_graph_background"), "Dark");
    // The label is checked instead of the slider: position 3 is 25 * 2^3 = 200.
    EXPECT_EQ(Label("config_graph_update_speed_val"), "200ms");
    EXPECT_EQ(Chosen("config_fft_window"), "Hann");
    EXPECT_EQ(Find<wxSpinCtrl>("config_fft_power").GetValue(), 10);
    EXPECT_EQ(Text("config_fft_interval"), "0.15");
    EXPECT_EQ(Chosen("config_fft_scale_x"), "Logarithmic");
    EXPECT_EQ(Text("config_fft_averaging"), "8");
    EXPECT_TRUE(Ticked("config_pdr_enable"));
    // This start asked for no node records, so both keys must have come from the file.
    EXPECT_EQ(Dialog().GetNodeKeys(), (std::vector<std::uint64_t>{3, 7}));
    EXPECT_EQ(Text("config_node_description"), "left knee");
    EXPECT_EQ(Shown(), wxColour(10, 20, 30));
    Choose("config_node_id", 1);
    EXPECT_EQ(Text("config_node_description"), "right knee");
    EXPECT_EQ(Shown(), wxColour(40, 50, 60));
}

TEST_F(PreferencesSettingsFile, TheMotionPagesAreThereAtTheNextStart)
{
    const std::string model = (home.Path() / "figure.obj").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Apply checks it. Its plain vertices and slash-free face pass that check, which is why no
    // question is expected later.
    std::ofstream(model) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    StartFromFile();
    SetBox("config_orientation_enable", false);
    Choose("config_orientation_algorithm", 3);
    SetBox("config_orientation_use_compass", true);
    Type("config_orientation_default_yaw", "30");
    SetBox("config_tracker_show_nodes", true);
    SetBox("config_tracker_show_angles", false);
    SetBox("config_tracker_show_frame", true);
    SetBox("config_tracker_show_axes", true);
    SetBox("config_tracker_custom_enable", true);
    Type("config_tracker_custom_file_textbox", wxString::FromUTF8(model));
    Slide("config_tracker_scale_factor", 64);
    ShowBody(2, "5", 30, 8, 8, 2);
    // Moves on to another part without an Apply in between, so the values entered for part 2 have
    // to be kept until the Apply below.
    ShowBody(4, "9", 45, 5, 6, 1);
    Apply();
    EXPECT_TRUE(questions.empty());
    PreferencesDialog& dialog = Dialog();
    dialog.Show();
    for (const char* page : {"Orientation", "Tracker", "Body"}) {
        dialog.ShowTab(page);
        dialog.Layout();
        Pump();
        SaveScreenshot(&dialog, wxString("preferences_applied_") + wxString(page).Lower());
    }
    Stop();

    // The tables as a new process has them.
    const float size[3] = {0.4f, 0.08f, 0.08f};
    // The segment table is static and still holds what the first start applied. Nodes 2 and 4
    // replace 5 and 9 here, otherwise the checks below would pass even if nothing were read from
    // the file.
    BodySegment::Set(BodySegment(2, BODY_HEAD, size, tavorin::Quaternion()));
    BodySegment::Set(BodySegment(4, BODY_UPPER_LEFT_ARM, size, tavorin::Quaternion()));
    StartFromFile();
    EXPECT_EQ(BodySegment::Get(BODY_HEAD, false).nodeID, 2u) << "no dialog yet";
    // Making the preferences dialog is the step that loads the segments: the head has node 2
    // before this line and node 5 after it.
    Dialog();
    EXPECT_EQ(BodySegment::Get(BODY_HEAD, false).nodeID, 5u);
    EXPECT_NEAR(BodySegment::Get(BODY_HEAD, false).size[0], 0.30f, 1e-6);
    // Offset entry 2, chosen for the head above, appears in the segment as 1.0 along y.
    EXPECT_EQ(BodySegment::Get(BODY_HEAD, false).offset.y, 1.0);
    EXPECT_EQ(BodySegment::Get(BODY_UPPER_LEFT_ARM, false).nodeID, 9u);
    // Index 2 is the depth, entered as 6. The width was 5, so mixing up the two would give 0.05
    // and fail.
    EXPECT_NEAR(BodySegment::Get(BODY_UPPER_LEFT_ARM, false).size[2], 0.06f, 1e-6);

    EXPECT_FALSE(Ticked("config_orientation_enable"));
    EXPECT_EQ(Chosen("config_orientation_algorithm"), "VQF");
    EXPECT_TRUE(Ticked("config_orientation_use_compass"));
    EXPECT_EQ(Text("config_orientation_default_yaw"), "30");
    EXPECT_TRUE(Ticked("config_tracker_show_nodes"));
    EXPECT_FALSE(Ticked("config_tracker_show_angles"));
    EXPECT_TRUE(Ticked("config_tracker_show_frame"));
    EXPECT_TRUE(Ticked("config_tracker_show_axes"));
    EXPECT_TRUE(Ticked("config_tracker_custom_enable"));
    EXPECT_EQ(Text("config_tracker_custom_file_textbox"), wxString::FromUTF8(model));
    EXPECT_EQ(Find<wxSlider>("config_tracker_scale_factor").GetValue(), 64);
    EXPECT_EQ(ShownBody(2), (std::vector<int>{5, 30, 8, 8, 2}));
    EXPECT_EQ(ShownBody(4), (std::vector<int>{9, 45, 5, 6, 1}));

    // Asked for with false, so the view must already exist; making the preferences dialog has
    // brought it about.
    const std::shared_ptr<TrackerDialog>& tracker = frame->GetTrackerDialog(false);
    ASSERT_NE(tracker, nullptr);
    tracker->Show(true);
    Pump();
    ASSERT_NE(tracker->GetGLPane(), nullptr);
    // The stored path has to get as far as the 3-D view, not just back into the text box.
    EXPECT_EQ(tracker->GetGLPane()->GetObjectFile(), wxString::FromUTF8(model));
}

}  // namespace
}  // namespace studio::test
