// Zoom and pan of the main window's time plots: the sliders and their texts,
// what the plots are given, the zoom tools' steps and states, and the keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "wx/files/ReplayDialog.h"
#include "wx/frame/PollingFixture.h"
#include "wx/frame/ToolState.h"
#include "wx/support/ReplayWindowKit.h"

namespace {

// Keeps the start of the window apart from SetUp, so that a test can first change the settings the
// window is built from.
class MainFrameZoom : public studio::test::PollingFrame {
protected:
    void SetUp() override
    {
        PollingFrame::SetUp();
        // A skip in the base class only ends the base method, so it has to be asked for here
        // before going on.
        if (IsSkipped()) {
            return;
        }
        // Widths are in milliseconds: 10 seconds shown and at most 30.
        settings.zoomXms = 10000;
        settings.zoomXmsMax = 30000;
    }
    void StartAndOpen()
    {
        Start();
        OpenNode();
    }
    wxSlider* ZoomSlider() const { return dynamic_cast<wxSlider*>(frame->FindWindow("zoom_slider")); }
    wxSlider* PanSlider() const { return dynamic_cast<wxSlider*>(frame->FindWindow("pan_slider")); }
    wxString Text(const char* name) const
    {
        return dynamic_cast<wxStaticText*>(frame->FindWindow(name))->GetLabel();
    }
    void Slide(wxSlider* slider, int value)
    {
        // Setting a wxSlider's value from code sends no event, so the handler is called by hand.
        // It gets the slider's id, as it would from a real move.
        slider->SetValue(value);
        wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
        frame->OnSlider(moved);
    }
    // The slider values after each zoom step.
    std::vector<int> Steps(bool in, int from, int count)
    {
        // Only the start value is set. Each further step begins where the one before left the
        // slider, so the result is the whole path.
        ZoomSlider()->SetValue(from);
        std::vector<int> values;
        wxCommandEvent tool;
        for (int step = 0; step < count; ++step) {
            if (in) {
                frame->OnZoomXin(tool);
            } else {
                frame->OnZoomXout(tool);
            }
            values.push_back(ZoomSlider()->GetValue());
        }
        return values;
    }
    bool ToolEnabled(unsigned key) const { return frame->GetToolbar()->GetToolEnabled(frame->GetToolId(key)); }
};

TEST_F(MainFrameZoom, TheZoomSliderSetsTheWidthOfEveryShownTimePlot)
{
    StartAndOpen();
    settings.graphTypes[1] = GraphSpec(tavorin::VALUE_ACCELERATION, 1, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_FFT);
    mpWindow* time = frame->GetPlotWindows()[0];
    mpWindow* spectrum = frame->GetPlotWindows()[1];
    const double spectrumScale = spectrum->GetView().scaleX;
    Slide(ZoomSlider(), 20000);
    EXPECT_EQ(Text("zoom_slider_text"), "Zoom: 20.0s");
    EXPECT_EQ(settings.zoomXms, 20000u);
    EXPECT_EQ(frame->GetZoomXms(), 20000u);
    const double pixels = std::max(1, time->GetView().PlotAreaWidth());
    // The scale is pixels per second, less one hundredth as a margin. An area 1000 pixels wide
    // showing 20 seconds gives 50 - 0.5 = 49.5.
    EXPECT_DOUBLE_EQ(time->GetView().scaleX, pixels / 20.0 - pixels / 20.0 / 100);
    EXPECT_EQ(spectrum->GetView().scaleX, spectrumScale) << "spectra do not zoom";
}

TEST_F(MainFrameZoom, ThePanSliderMovesEveryShownTimePlotToItsShare)
{
    StartAndOpen();
    PanSlider()->SetRange(0, 100);
    mpWindow* time = frame->GetPlotWindows()[0];
    {
        // The points at 0 and 100 seconds give the plot a known span. The lock ends with this
        // block, before the plot's bounds are read.
        mpFXYVector* series = Series(0, static_cast<std::size_t>(frame->GetLayerIndex(kNode)));
        const mpFXYDataLocker lock(series);
        series->AddData(0.0, 1.0, false);
        series->AddData(100.0, 1.0, false);
    }
    // A copy of the view, moved here by the share 0.3 before the slider touches the real one.
    // Position 30 of 100 lies 70 seconds before the end, hence the text "-70s".
    plot::PlotView expected = time->GetView();
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    time->GetBoundingBox(xMin, xMax, yMin, yMax);
    expected.SetPanX(0.3, xMin, xMax);
    Slide(PanSlider(), 30);
    EXPECT_EQ(Text("pan_slider_text"), "Pan: -70s");
    EXPECT_DOUBLE_EQ(time->GetView().posX, expected.posX);
}

TEST_F(MainFrameZoom, AFastReplaysZoomIsNotRemembered)
{
    StartAndOpen();
    settings.replayLogfile = "x";
    studio::test::SelectReplayMode(*frame->GetReplayDialog(true), false);
    frame->SelectConnection({"log:x", "", 4, 0}, true);
    Pump();
    // Makes sure that 5000 lies within the slider's range, whatever the replay has set.
    ZoomSlider()->SetRange(1, 30000);
    Slide(ZoomSlider(), 5000);
    // The setting keeps the 10000 from SetUp while the frame itself uses 5000, so a live
    // connection gets its old width back.
    EXPECT_EQ(settings.zoomXms, 10000u);
    EXPECT_EQ(frame->GetZoomXms(), 5000u);
}

TEST_F(MainFrameZoom, TheZoomToolsAreDisabledAtTheEnds)
{
    StartAndOpen();
    Slide(ZoomSlider(), ZoomSlider()->GetMin());
    EXPECT_FALSE(ToolEnabled(TOOL_ZOOM_IN));
    EXPECT_TRUE(ToolEnabled(TOOL_ZOOM_OUT));
    Slide(ZoomSlider(), ZoomSlider()->GetMax());
    EXPECT_TRUE(ToolEnabled(TOOL_ZOOM_IN));
    EXPECT_FALSE(ToolEnabled(TOOL_ZOOM_OUT));
}

TEST_F(MainFrameZoom, AMissingSliderTextIsReported)
{
    StartAndOpen();
    // The pan text is removed but the zoom slider is moved: the handler looks for both texts,
    // whichever slider it was called for.
    frame->FindWindow("pan_slider_text")->Destroy();
    Slide(ZoomSlider(), 2000);
    Pump();
    const auto lines = frame->GetLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_DEBUG, wxString("TavorinStudio: OnSlider resource unavailable"))),
              lines.end());
}

TEST_F(MainFrameZoom, BelowOneSecondTheZoomGoesThroughFixedWidths)
{
    StartAndOpen();
    // The last step stays at 1, the smallest width. On the way out, the step after 1000 leaves the
    // fixed widths and adds 1000.
    EXPECT_EQ(Steps(true, 1000, 10), (std::vector<int>{500, 250, 100, 50, 25, 10, 5, 2, 1, 1}));
    EXPECT_EQ(Steps(false, 1, 10), (std::vector<int>{2, 5, 10, 25, 50, 100, 250, 500, 1000, 2000}));
}

TEST_F(MainFrameZoom, AboveOneSecondTheStepGrowsWithTheZoomMaximum)
{
    settings.zoomXmsMax = 60000;
    StartAndOpen();
    // With a maximum of 60000 one step is 2000. From 1500 that would pass below zero, so the step
    // stops at 1000, where the fixed widths begin; from 59000 it would reach 61000 and is held at
    // 60000.
    EXPECT_EQ(Steps(true, 9000, 1), std::vector<int>{7000});
    EXPECT_EQ(Steps(false, 9000, 1), std::vector<int>{11000});
    EXPECT_EQ(Steps(true, 1500, 1), std::vector<int>{1000});
    EXPECT_EQ(Steps(false, 59000, 1), std::vector<int>{60000}) << "kept within the slider";

    // A replay of ten minutes: the maximum is its span.
    std::map<unsigned, std::vector<tavorin::Sample>> samples;
    // The samples span 600 seconds, so the step grows to 20000: from 30000 it leads to 10000 or
    // 50000.
    samples[kNode] = {Motion(0.0, 1.0), Motion(600.0, 1.0)};
    frame->PlotSamples("log:y", samples);
    ZoomSlider()->SetRange(1, 600000);
    EXPECT_EQ(Steps(true, 30000, 1), std::vector<int>{10000});
    EXPECT_EQ(Steps(false, 30000, 1), std::vector<int>{50000});
}

TEST_F(MainFrameZoom, NoZoomMaximumSettingStepsAsForOneSecond)
{
    settings.zoomXmsMax = 0;
    StartAndOpen();
    // The range is given by hand so that 5000 and both results fit. Even with a maximum of 0 a
    // step is still 2000, not nothing.
    ZoomSlider()->SetRange(1, 10000);
    EXPECT_EQ(Steps(true, 5000, 1), std::vector<int>{3000});
    EXPECT_EQ(Steps(false, 5000, 1), std::vector<int>{7000});
}

TEST_F(MainFrameZoom, F3AndF4ZoomInAndOut)
{
    StartAndOpen();
    // Sends the key to the frame as the hook event that comes before normal key handling. Of the
    // modifiers only Control is passed on.
    const auto press = [&](int key, int modifiers = wxMOD_NONE) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = key;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    };
    ZoomSlider()->SetValue(1000);
    press(WXK_F3);
    // F3 leads from 1000 to 500, and two presses of F4 go back through 1000 to 2000.
    EXPECT_EQ(ZoomSlider()->GetValue(), 500);
    press(WXK_F4);
    press(WXK_F4);
    EXPECT_EQ(ZoomSlider()->GetValue(), 2000);
    press(WXK_F3, wxMOD_CONTROL);
    press('Q');
    EXPECT_EQ(ZoomSlider()->GetValue(), 2000) << "other keys pass on";
}

}  // namespace
