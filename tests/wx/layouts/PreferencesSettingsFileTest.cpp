// Nothing a user set in the preferences is lost: applied in one start of
// the main window with the real settings file under a temporary home, and
// shown again at the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <wx/fileconf.h>

#include "wx/app/StudioStart.h"
#include "wx/layouts/PreferencesFixture.h"

namespace studio::test {
namespace {

class PreferencesSettingsFile : public PreferencesTest {
protected:
    // A start as the program makes it: the settings read from the file,
    // the expert mode, the main window on them.
    void StartFromFile()
    {
        settings.ResetConfig();
        file = studio::OpenSettingsFile(settings, TavorinStudio::GetResourceDir(), false);
        settingsFile = file.get();
        settings.createDialogsOnUse = true;
        settings.autoUpdate = false;
        StartIn(2);
    }
    // The main window closed as the user closes it; it stores the settings.
    void Stop()
    {
        frame->GetPreferencesDialog(false).reset();
        frame->Close(true);
        Pump();
        PumpUntil([] { return true; }, std::chrono::seconds(1));
        wxTheApp->ProcessIdle();
        frame = nullptr;
        file.reset();
        settingsFile = nullptr;
    }
    wxColour Shown() { return Find<wxColourPickerCtrl>("config_node_colour").GetColour(); }

    std::shared_ptr<wxFileConfig> file;
};

TEST_F(PreferencesSettingsFile, EveryAppliedPageIsThereAtTheNextStart)
{
    StartFromFile();
    settings.GetNodeInfo(0, 3);
    settings.GetNodeInfo(0, 7);
    Dialog().RevertAll();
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
    Type("config_node_description", "left knee");
    Pick(wxColour(10, 20, 30));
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
    EXPECT_EQ(Label("config_graph_update_speed_val"), "200ms");
    EXPECT_EQ(Chosen("config_fft_window"), "Hann");
    EXPECT_EQ(Find<wxSpinCtrl>("config_fft_power").GetValue(), 10);
    EXPECT_EQ(Text("config_fft_interval"), "0.15");
    EXPECT_EQ(Chosen("config_fft_scale_x"), "Logarithmic");
    EXPECT_EQ(Text("config_fft_averaging"), "8");
    EXPECT_TRUE(Ticked("config_pdr_enable"));
    EXPECT_EQ(Dialog().GetNodeKeys(), (std::vector<std::uint64_t>{3, 7}));
    EXPECT_EQ(Text("config_node_description"), "left knee");
    EXPECT_EQ(Shown(), wxColour(10, 20, 30));
    Choose("config_node_id", 1);
    EXPECT_EQ(Text("config_node_description"), "right knee");
    EXPECT_EQ(Shown(), wxColour(40, 50, 60));
}

}  // namespace
}  // namespace studio::test
