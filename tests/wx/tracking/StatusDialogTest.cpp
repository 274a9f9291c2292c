// The detailed status view on a real main window: how it is built, the
// plots menu, the one-point-per-second rule, status, RSSI, loss and gap
// points, replayed samples, the status request, clearing, node visibility,
// size and minimising, and the axis bounds kept in the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include "data/Sample.h"
#include "wx/controls/MathPlot.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/NodeIdentity.h"
#include "wx/tracking/MapDialogFixture.h"
#include "wx/tracking/StatusDialog.h"

namespace studio::test {
namespace {

using StatusPoints = std::vector<std::pair<double, double>>;
// Stands for a loss percentage that is not known; the view is expected to turn it into a gap.
constexpr double kStatusTestNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the points in the line's own order, so a comparison checks order as well as values. NaN
// never equals itself, so lines with a gap are compared by their last point and std::isnan
// instead.
StatusPoints StatusPointsOf(const mpFXYVector& line)
{
    StatusPoints points;
    for (unsigned long index = 0; index < line.GetDataSize(); ++index) {
        points.emplace_back(line.GetX(index), line.GetY(index));
    }
    return points;
}

// A replayed or live sample with RSSI (when given) and a lost count.
tavorin::Sample StatusTestSample(double timestamp, std::optional<double> rssi, unsigned lost)
{
    // No status values are set, so such a sample can only feed the RSSI and loss channels. Without
    // an RSSI the value is 0.0 but marked invalid, which lets a test see whether the flag is
    // respected.
    tavorin::Sample sample;
    sample.timestampValid = true;
    sample.timestamp = timestamp;
    sample.rssiValid = rssi.has_value();
    sample.rssi = rssi.value_or(0.0);
    sample.lostSamples = lost;
    return sample;
}

// Drives the status view through its public calls and through events sent to its controls. The
// `status` pointer does not own the view and goes stale when the view is reset, so Start and
// Remake both fetch it again.
class StatusView : public MapWindow {
protected:
    // Nodes 5 (layer 0) and 7 (layer 1) on COM1; the view made afresh in
    // `userMode` once they have their lines.
    void Start(int userMode = 2)
    {
        // Settings that should shape the view have to be changed before Start. The view that Make
        // may have left is dropped first, because the one under test should be built after the
        // nodes are known.
        Make(userMode);
        frame->GetStatusDialog(false).reset();
        for (unsigned node : {5U, 7U}) {
            frame->CacheDeviceInfo("COM1", Identity(node, 11, node));
            library->deviceInfos.insert_or_assign({L"COM1", node}, Identity(node, 11, node));
        }
        // The tests address lines by layer number, so they depend on node 5 having layer 0 and
        // node 7 layer 1.
        ASSERT_EQ(frame->GetLayerIndex(5), 0);
        ASSERT_EQ(frame->GetLayerIndex(7), 1);
        status = frame->GetStatusDialog(false).get();
        ASSERT_NE(status, nullptr);
    }
    // A new view, as at the next start, with the lines of both nodes.
    void Remake()
    {
        // The plots come back without data, and only what the settings keep can survive. The lines
        // are added in layer order to match the numbers used by Start.
        frame->GetStatusDialog(false).reset();
        status = frame->GetStatusDialog(true).get();
        status->AddLayer(0, 5);
        status->AddLayer(1, 7);
    }
    mpFXYVector& Line(unsigned channel, unsigned layer = 0) const
    {
        // The checked access throws on a wrong channel or layer, so a missing line fails the test
        // instead of reading past the end.
        return *status->GetLayers().at(channel).at(layer);
    }
    StatusPoints Points(unsigned channel, unsigned layer = 0) const { return StatusPointsOf(Line(channel, layer)); }
    // The row's controls in order: labels, "|" for a stretch spacer.
    std::vector<wxString> Row() const
    {
        std::vector<wxString> labels;
        // The row is the first item of the dialog's main sizer. The typed zero is needed because a
        // plain 0 would fit the window, sizer and index overloads of GetItem alike.
        wxSizer* row = status->GetSizer()->GetItem(std::size_t{0})->GetSizer();
        for (wxSizerItem* item : row->GetChildren()) {
            labels.push_back(item->IsWindow() ? item->GetWindow()->GetLabel() : wxString("|"));
        }
        return labels;
    }
    wxWindow* Control(const wxString& label) const
    {
        // Searches direct children only and takes the first match. An unknown label is recorded as
        // a failure and gives null.
        for (wxWindow* child : status->GetChildren()) {
            if (child->GetLabel() == label) {
                return child;
            }
        }
        ADD_FAILURE() << label;
        return nullptr;
    }
    void Click(const wxString& label)
    {
        wxWindow* button = Control(label);
        // The event is handled before Click returns, without a mouse or the event loop. As a
        // command event it also travels up to the dialog, so it reaches handlers bound to either
        // of them.
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    StatusDialog* status = nullptr;
};

TEST_F(StatusView, IsBuiltWithItsRowTwelvePlotsAndTheRawBoxInExpertModeOnly)
{
    const struct {
        int userMode;
        std::vector<wxString> row;
    } modes[] = {
        {2, {"Send Request", "Plots...", "Auto-Update Plots", "Show Raw Data", "Clear", "|", "Close"}},
        {1, {"Send Request", "Plots...", "Auto-Update Plots", "Clear", "|", "Close"}},
    };
    for (const auto& mode : modes) {
        // The first pass has no frame yet; the second must remove the one from the first before
        // Start makes another.
        if (frame != nullptr) {
            DestroyFrame();
        }
        Start(mode.userMode);
        EXPECT_EQ(status->GetTitle(), "Detailed Status Overview");
        EXPECT_EQ(Row(), mode.row);
    }
    // The loop ends with user mode 1, so the checks from here on look at the view without the raw
    // data box.
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(Control("Auto-Update Plots"))->GetValue());
    EXPECT_EQ(Control("Send Request")->GetToolTipText(), "Request the battery and temperature from the available nodes.");
    EXPECT_EQ(Control("Plots...")->GetToolTipText(), "Show or hide specific plots.");
    EXPECT_EQ(Control("Clear")->GetToolTipText(), "Clear the plots.");
    EXPECT_EQ(Control("Close")->GetToolTipText(), "Close this dialog.");
    ASSERT_EQ(status->GetPlots().size(), 12u);
    for (unsigned channel = 0; channel < 12; ++channel) {
        mpWindow* plot = status->GetPlots()[channel];
        EXPECT_EQ(plot->GetName(), wxString::Format("Plot status %u", channel));
        EXPECT_EQ(plot->GetLayerXAxis()->GetPlotMode(), PLOT_MODE_CLOCK);
        // Only channel 5, the count of lost samples, is limited to whole numbers on its axis.
        EXPECT_EQ(plot->GetLayerYAxis()->integerTicks, channel == 5);
        // Bit n of the mask stands for channel n. 90 is 2 + 8 + 16 + 64, so channels 1, 3, 4 and 6
        // are shown: CPU temperature, RSSI, sample loss and battery percentage.
        EXPECT_EQ(plot->IsShown(), (90U >> channel & 1U) != 0) << channel;
        EXPECT_EQ(status->GetLayers()[channel].size(), 2u);
    }
}

TEST_F(StatusView, TheDeprecatedBatteryPlotMovesAndTheMenuSkipsIt)
{
    // Bits 10 and 0 are set. Building the view moves bit 10 to bit 6 in the stored setting itself,
    // turning 1025 into 65, and leaves bit 0 alone.
    settings.statusShowPlots = 1U << 10 | 1U;
    Start();
    EXPECT_EQ(settings.statusShowPlots, 1U << 6 | 1U);
    EXPECT_FALSE(status->GetPlots()[10]->IsShown());
    EXPECT_TRUE(status->GetPlots()[6]->IsShown());

    wxMenu* menu = status->GetPlotMenu();
    std::vector<wxString> texts;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        texts.push_back(item->GetItemLabelText());
    }
    // Eleven entries for twelve plots: channel 10 has none, so positions 0 to 9 match their
    // channels and position 10 belongs to channel 11.
    EXPECT_EQ(texts, (std::vector<wxString>{"Battery (V)", L"CPU Temp. (\u00b0C)", "External Input", "RSSI (dBm)",
                                            "Sample loss (%)", "Lost Samples", "Battery (%)",
                                            L"Ambient Temp. (\u00b0C)", "Power Input (V)", "Power Consumption (W)",
                                            "Charge Current (A)"}));
    std::vector<bool> opened;
    // Takes the place of showing the menu, which would wait for a user. It records the check marks
    // at the moment the menu would open.
    status->SetMenuPopUp([&opened](wxMenu& shown, const wxPoint&) {
        opened.clear();
        for (const wxMenuItem* item : shown.GetMenuItems()) {
            opened.push_back(item->IsChecked());
        }
    });
    // Changed after the menu was built, so the marks are right only if the click reads the
    // settings again.
    settings.statusShowPlots = 1U << 11;
    Click("Plots...");
    EXPECT_EQ(opened, (std::vector<bool>{false, false, false, false, false, false, false, false, false, false, true}));

    wxMenuItem* last = menu->FindItemByPosition(10);
    // A real menu flips the mark before it sends its event, so the test does the same. The pick
    // must then hide the plot and clear its bit, leaving 0.
    last->Check(false);
    wxCommandEvent pick(wxEVT_MENU, last->GetId());
    status->ProcessWindowEvent(pick);
    EXPECT_FALSE(status->GetPlots()[11]->IsShown());
    EXPECT_EQ(settings.statusShowPlots, 0u);
}

TEST_F(StatusView, ALineHoldsOnePointPerSecond)
{
    Start();
    // With a point at 98, the value 1 lands at 100. A second value for 100 moves it back to the
    // free second 99 and takes its place. A third finds 99 occupied and is dropped, and so is a
    // value older than the line's end.
    const struct {
        const char* name;
        std::vector<std::pair<long, double>> added;
        StatusPoints expected;
    } cases[] = {
        {"one value", {{100, 1}}, {{98, 9}, {100, 1}}},
        {"two in a second", {{100, 1}, {100, 2}}, {{98, 9}, {99, 1}, {100, 2}}},
        {"a third", {{100, 1}, {100, 2}, {100, 3}}, {{98, 9}, {99, 1}, {100, 2}}},
        {"an older one", {{100, 1}, {100, 2}, {99, 4}}, {{98, 9}, {99, 1}, {100, 2}}},
    };
    for (const auto& testCase : cases) {
        Click("Clear");
        // This first point leaves second 99 free, which the move back needs.
        status->AddSample(0, 0, 98, 9);
        for (const auto& [second, value] : testCase.added) {
            status->AddSample(0, 0, second, value);
        }
        EXPECT_EQ(Points(0), testCase.expected) << testCase.name;
    }
    status->AddSample(0, 5, 100, 1);  // no such line
    status->AddSample(12, 0, 100, 1);  // no such plot
    // The last case left three points; calls for an unknown line or plot add nothing and do no
    // harm to the others.
    EXPECT_EQ(Points(0).size(), 3u);
}

// A point a second for as long as the program runs: a live line keeps the
// newest five minutes, trimmed now and then; a replay's batch stays whole.
TEST_F(StatusView, ALiveLineKeepsTheNewestFiveMinutes)
{
    Start();
    // The line may grow by the slack beyond the part that is kept, so that it need not be trimmed
    // at every new point.
    const long most = StatusDialog::kLiveSeconds + StatusDialog::kLiveSlack;
    const mpFXYVector* percent = status->GetLayers()[4][0];
    // Three times the limit, so the line has to be trimmed more than once. The size is checked
    // after each point because a check at the end would miss a limit passed in between.
    for (long second = 1; second <= 3 * most; ++second) {
        status->AddLossSample(5, second, 0, 0.0);
        ASSERT_LE(percent->GetDataSize(), static_cast<unsigned long>(most)) << second;
    }
    // Trimming may not cut below the promised span, and the newest second must survive in both
    // channels that a loss sample feeds.
    EXPECT_GE(Points(4).size(), static_cast<std::size_t>(StatusDialog::kLiveSeconds));
    EXPECT_EQ(Points(4).back().first, 3.0 * most);
    EXPECT_EQ(Points(5).back().first, 3.0 * most);

    Click("Clear");
    std::vector<tavorin::Sample> replayed;
    // One sample a second from 0 to most + 1 makes most + 2 seconds, more than a live line may
    // hold, so a trimmed batch would fail the check below.
    for (long second = 0; second <= most + 1; ++second) {
        replayed.push_back(StatusTestSample(static_cast<double>(second), -60.0, 0));
    }
    status->PlotSamples({{5, replayed}});
    EXPECT_GT(Points(3).size(), static_cast<std::size_t>(most)) << "every second of the batch";
}

TEST_F(StatusView, StatusLossAndGapPointsGoToTheirChannels)
{
    Start();
    // The time stamp of 1.0 differs on purpose from the second 100 passed to the call: the points
    // must appear at the second from the argument.
    tavorin::Sample sample = StatusTestSample(1.0, -60.0, 2);
    sample.status[tavorin::STATUS_BAT_VOLTAGE].value = 3.7;
    sample.status[tavorin::STATUS_BAT_VOLTAGE].raw = 3700;
    sample.status[tavorin::STATUS_TEMP_INSIDE].value = 31;
    status->AddStatusSample(5, 100, sample);
    EXPECT_EQ(Points(0), (StatusPoints{{100, 3.7}}));
    EXPECT_EQ(Points(1), (StatusPoints{{100, 31}}));
    EXPECT_EQ(Points(3), (StatusPoints{{100, -60}}));
    EXPECT_EQ(Points(5), (StatusPoints{{100, 2}}));
    // A status sample carries the lost count but no percentage; that channel is filled by loss
    // samples and by replayed batches.
    EXPECT_TRUE(Points(4).empty());
    EXPECT_TRUE(Points(0, 1).empty()) << "node 7's line";

    auto* raw = dynamic_cast<wxCheckBox*>(Control("Show Raw Data"));
    ASSERT_NE(raw, nullptr);
    // SetValue sends no event, so the box has to be read when a sample is added. From then on the
    // raw 3700 is plotted in place of 3.7.
    raw->SetValue(true);
    status->AddStatusSample(5, 102, sample);
    EXPECT_EQ(Points(0).back(), std::make_pair(102.0, 3700.0));

    status->AddRSSISample(7, 100, -70);
    EXPECT_EQ(Points(3, 1), (StatusPoints{{100, -70}}));
    status->AddLossSample(7, 100, 3, 1.5);
    EXPECT_EQ(Points(5, 1), (StatusPoints{{100, 3}}));
    EXPECT_EQ(Points(4, 1), (StatusPoints{{100, 1.5}}));
    EXPECT_EQ(status->GetLastSecond(7), 100);
    // An unknown percentage adds a NaN point, which breaks the line, and does not move the node's
    // last second on from 100.
    status->AddLossSample(7, 103, 0, kStatusTestNaN);
    ASSERT_EQ(Points(4, 1).size(), 2u);
    EXPECT_TRUE(std::isnan(Points(4, 1).back().second)) << "a gap";
    EXPECT_EQ(status->GetLastSecond(7), 100);
    EXPECT_EQ(status->GetLastSecond(9), 0) << "never seen";

    // The gap goes into all twelve channels of the node, even those that had no point yet.
    status->AddGap(5, 120);
    for (unsigned channel = 0; channel < 12; ++channel) {
        ASSERT_FALSE(Points(channel).empty()) << channel;
        EXPECT_EQ(Points(channel).back().first, 120.0);
        EXPECT_TRUE(std::isnan(Points(channel).back().second));
    }
}

TEST_F(StatusView, AReplayedBatchClosesEverySecondButItsLast)
{
    Start();
    // Node 5 loses 2 samples in second 10 and receives 2, so its loss is 2 / (2 + 2) = 50 %. That
    // is known only once second 11 begins, and as nothing follows second 11, it gets no
    // percentage. The first values of second 10 move back to 9. The sample without RSSI adds no
    // point to channel 3.
    status->PlotSamples({{5,
                          {StatusTestSample(10.2, -50.0, 0), StatusTestSample(10.7, -60.0, 2),
                           StatusTestSample(11.1, -40.0, 0), StatusTestSample(11.5, std::nullopt, 0)}},
                         {7,
                          {StatusTestSample(20.1, std::nullopt, 1), StatusTestSample(20.6, std::nullopt, 0)}}});
    EXPECT_EQ(Points(3), (StatusPoints{{9, -50}, {10, -60}, {11, -40}}));
    EXPECT_EQ(Points(5), (StatusPoints{{9, 0}, {10, 2}, {11, 0}}));
    EXPECT_EQ(Points(4), (StatusPoints{{10, 50}}));
    EXPECT_EQ(status->GetLastSecond(5), 10);
    // Both samples of node 7 lie in second 20, which no later sample closes: there is no
    // percentage and the last second stays 0.
    EXPECT_TRUE(Points(4, 1).empty());
    EXPECT_EQ(status->GetLastSecond(7), 0);
}

TEST_F(StatusView, SendRequestAsksAllNodesOnlyOnAnOpenConnection)
{
    Start();
    const struct {
        PortState state;
        std::size_t sent;
    } cases[] = {{PORT_OPEN, 1}, {PORT_CONNECTING, 0}, {PORT_NOT_CONNECTED, 0}};
    for (const auto& testCase : cases) {
        // The list is emptied for each state so that a command from an earlier case is not counted
        // again.
        library->sentCommands.clear();
        settings.portStates["COM1"] = testCase.state;
        Click("Send Request");
        // Two nodes are known, yet one command is expected, addressed to node 0xFFFF instead of to
        // each node. The assertion also protects the access to the first element.
        ASSERT_EQ(library->sentCommands.size(), testCase.sent) << testCase.state;
        if (testCase.sent != 0) {
            EXPECT_EQ(library->sentCommands[0].node, 0xFFFFu);
            EXPECT_EQ(library->sentCommands[0].port, L"COM1");
        }
    }
    // Even an empty batch switches the view to the log. Its port is marked open here to show that
    // an open state alone is not enough to send a request.
    frame->PlotSamples("log:/tmp/run.tvlog", {});
    settings.portStates["log:/tmp/run.tvlog"] = PORT_OPEN;
    library->sentCommands.clear();
    Click("Send Request");
    EXPECT_TRUE(library->sentCommands.empty()) << "a replay";
}

TEST_F(StatusView, ClearKeepsLinesWhileClearLayersDropsThem)
{
    Start();
    status->AddLossSample(5, 100, 3, 1.5);
    // Clear removes the points but keeps the lines and each node's last second, so later samples
    // have a line to go to.
    Click("Clear");
    EXPECT_EQ(status->GetLayers()[4].size(), 2u);
    EXPECT_TRUE(Points(4).empty());
    EXPECT_EQ(status->GetLastSecond(5), 100);
    // ClearLayers goes further: the lines leave the plots and the last seconds return to 0, while
    // the axes remain.
    status->ClearLayers();
    EXPECT_TRUE(status->GetLayers()[4].empty());
    EXPECT_EQ(status->GetPlots()[4]->GetLayerByName("5"), nullptr);
    EXPECT_EQ(status->GetLastSecond(5), 0);
    EXPECT_NE(status->GetPlots()[4]->GetLayerYAxis(), nullptr) << "the axes stay";
}

TEST_F(StatusView, HiddenNodesHideTheirLines)
{
    Start();
    frame->AddNode(5);
    frame->AddNode(7);
    wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes);
    // The search for node 5 starts after the menu's first three positions. The mark is changed
    // before the event is sent, as a real menu would do.
    for (size_t position = 3; position < menu->GetMenuItemCount(); ++position) {
        wxMenuItem* item = menu->FindItemByPosition(position);
        if (item->GetItemLabelText() == "5") {
            item->Check(false);
            wxCommandEvent event(wxEVT_MENU, item->GetId());
            menu->ProcessEvent(event);
        }
    }
    // Confirms that the frame took the pick, so a failure below points to the status view and not
    // to the menu.
    ASSERT_FALSE(frame->IsNodeShown(5));
    for (const std::vector<mpFXYVector*>& lines : status->GetLayers()) {
        EXPECT_FALSE(lines[0]->visible);
        EXPECT_TRUE(lines[1]->visible);
    }
}

TEST_F(StatusView, SizeIsKeptAndHiddenOrMinimisedViewsAreNotFitted)
{
    Start();
    status->Show();
    // The window gets scaled pixels, while the settings are expected to hold the unscaled 700 by
    // 500, so a stored size fits displays of another scale.
    status->SetSize(TavorinStudio::myFromDIP(status, wxSize(700, 500)));
    // Sent by hand so that the result does not depend on when the window system reports the new
    // size.
    wxSizeEvent resized(status->GetSize(), status->GetId());
    status->ProcessWindowEvent(resized);
    EXPECT_EQ(settings.statusWidth, 700);
    EXPECT_EQ(settings.statusHeight, 500);

    status->AddSample(0, 0, 100, 1);
    status->AddSample(0, 0, 200, 2);
    status->FitLayers();
    const plot::ValueRange fitted = status->GetPlots()[0]->GetView().ShownX();
    EXPECT_NEAR(fitted.max, 200.0, 1e-6);
    // This point makes the next checks meaningful: any fit that still ran would move the right
    // edge from 200 to 300.
    status->AddSample(0, 0, 300, 3);
    wxIconizeEvent minimised(status->GetId(), true);
    status->ProcessWindowEvent(minimised);
    status->FitLayers();
    EXPECT_NEAR(status->GetPlots()[0]->GetView().ShownX().max, 200.0, 1e-6);
    // Restored first, so that being hidden is the only remaining reason to skip the last fit.
    // Restoring alone does not fit either, or the edge would already be at 300.
    wxIconizeEvent restored(status->GetId(), false);
    status->ProcessWindowEvent(restored);
    status->Hide();
    status->FitLayers();
    EXPECT_NEAR(status->GetPlots()[0]->GetView().ShownX().max, 200.0, 1e-6);
}

TEST_F(StatusView, AxisBoundsAreStoredAndRestored)
{
    Start();
    // The key under which the settings keep the bounds and label of channel 0; it must equal the
    // one the view uses.
    const GraphSpec battery(tavorin::VALUE_STATUS, 0, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
    // Only the bound that is locked is set here, and it reaches the settings through
    // StoreAxisBounds.
    status->GetPlots()[0]->Locks().xMinValue = 1706778000;
    status->GetPlots()[0]->LockXAspectMin(true);
    status->StoreAxisBounds();
    EXPECT_DOUBLE_EQ(settings.xMin.at(battery), 1706778000);
    EXPECT_TRUE(settings.xMinLocked.at(battery));

    ASSERT_TRUE(settings.SetLabel(battery, "Cell"));
    // Released only in the plot, while the settings still hold the lock. UpdateAxisLabels
    // therefore has to bring back the lock together with the new label.
    status->GetPlots()[0]->LockXAspectMin(false);
    status->UpdateAxisLabels();
    EXPECT_EQ(status->GetPlots()[0]->GetLayerYAxis()->name, "Cell");
    EXPECT_TRUE(status->GetPlots()[0]->Locks().xMin);

    // A fresh view has nothing but the settings to take the bound from, so this checks the way
    // back as well as the storing.
    Remake();
    EXPECT_TRUE(status->GetPlots()[0]->Locks().xMin);
    EXPECT_DOUBLE_EQ(status->GetPlots()[0]->Locks().xMinValue, 1706778000);
}

}  // namespace
}  // namespace studio::test
