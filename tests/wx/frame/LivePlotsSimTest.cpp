// The live plot grid fed by the built library: a simulated gateway with two
// radio motion nodes on a pseudo-terminal, polled by the frame's own timer.
// The points of every shown cell are the samples the library handed out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/Sample.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"
#include "wx/support/MotionNodesSim.h"
#include "wx/tracking/GraphSpec.h"

namespace {

using studio::test::PumpUntil;
using PointList = std::vector<std::pair<double, double>>;

constexpr unsigned kTwoSecondsOfFrames = 100;

class LivePlotsOnSim : public studio::test::MotionNodesOnSim {
protected:
    // What the cell of the node should hold: the value of every sample the
    // library handed out that has one, after a gap for each reported loss.
    PointList Expected(unsigned cell, unsigned node) const
    {
        PointList points;
        const GraphSpec& channel = settings.graphTypes[cell];
        for (const tavorin::Sample& sample : recording->returnedSamples.at(node)) {
            if (!sample.timestampValid) {
                continue;
            }
            if (sample.lostSamples != 0 && settings.plotLossAsGap) {
                points.emplace_back(sample.timestamp, std::nan(""));
            }
            double value = 0;
            if (tavorin::DataGetValue(sample, channel, value)) {
                points.emplace_back(sample.timestamp, value);
            }
        }
        return points;
    }
    mpFXYVector* Series(unsigned cell, unsigned node)
    {
        const int layer = frame->GetLayerIndex(node);
        const auto& cells = frame->GetPlotSeries();
        if (layer < 0 || cell >= cells.size() || static_cast<std::size_t>(layer) >= cells[cell].size()) {
            return nullptr;
        }
        return cells[cell][static_cast<std::size_t>(layer)];
    }
    static PointList Points(const mpFXYVector& series)
    {
        PointList points;
        for (unsigned long index = 0; index < series.GetDataSize(); ++index) {
            points.emplace_back(series.GetX(index), series.GetY(index));
        }
        return points;
    }
    static bool SamePoints(const PointList& left, const PointList& right)
    {
        const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        return left.size() == right.size() &&
               std::equal(left.begin(), left.end(), right.begin(), [&](const auto& a, const auto& b) {
                   return same(a.first, b.first) && same(a.second, b.second);
               });
    }
    wxString LegendLoss(unsigned node) const
    {
        LegendListCtrl* legend = frame->GetLegend();
        const long row = legend->GetItemIndex(node);
        return row < 0 ? wxString() : legend->GetItemText(row, legend->GetColPos(LegendListCtrl::COL_LOSS));
    }

};

TEST_F(LivePlotsOnSim, TwoSecondsOfTwoNodesAndADroppedFrame)
{
    OpenAndSelect();
    if (HasFatalFailure()) {
        return;
    }
    device->Step(kTwoSecondsOfFrames);
    ASSERT_TRUE(PollUntilDelivered(kTwoSecondsOfFrames * kFrameSize))
        << Delivered(5) << " and " << Delivered(6) << " samples";

    EXPECT_LT(frame->GetLayerIndex(kGateway), 0);
    for (const unsigned cell : kShownCells) {
        EXPECT_EQ(frame->GetPlotSeries()[cell].size(), kRadioNodes.size()) << "cell " << cell;
        for (const unsigned node : kRadioNodes) {
            const mpFXYVector* series = Series(cell, node);
            ASSERT_NE(series, nullptr) << "cell " << cell << ", node " << node;
            EXPECT_EQ(series->name, wxString::Format("%u", node));
            const PointList points = Points(*series);
            EXPECT_EQ(points.size(), kTwoSecondsOfFrames * kFrameSize) << "cell " << cell << ", node " << node;
            EXPECT_TRUE(SamePoints(points, Expected(cell, node))) << "cell " << cell << ", node " << node;
            EXPECT_TRUE(std::none_of(points.begin(), points.end(),
                                     [](const auto& point) { return std::isnan(point.second); }));
        }
    }

    // Node 5's next frame never reaches the line.
    device->Faults().At(tavorin::sim::Direction::Send, tavorin::sim::FrameKind::Data).dropNext = 1;
    device->Step(2);
    ASSERT_TRUE(PollUntilDelivered((kTwoSecondsOfFrames + 2) * kFrameSize));
    const std::vector<tavorin::Sample>& samples = recording->returnedSamples.at(5);
    const auto after = std::find_if(samples.begin(), samples.end(),
                                    [](const tavorin::Sample& sample) { return sample.lostSamples != 0; });
    ASSERT_NE(after, samples.end());
    EXPECT_EQ(after->lostSamples, kFrameSize);
    for (const unsigned cell : kShownCells) {
        const PointList points = Points(*Series(cell, 5));
        const auto isGap = [](const auto& point) { return std::isnan(point.second); };
        EXPECT_EQ(std::count_if(points.begin(), points.end(), isGap), 1) << "cell " << cell;
        const auto gap = std::find_if(points.begin(), points.end(), isGap);
        ASSERT_NE(gap, points.end()) << "cell " << cell;
        EXPECT_EQ(gap->first, after->timestamp) << "cell " << cell;
        EXPECT_TRUE(SamePoints(points, Expected(cell, 5))) << "cell " << cell;
        EXPECT_TRUE(SamePoints(Points(*Series(cell, 6)), Expected(cell, 6))) << "cell " << cell;
    }

    // The next wall-clock second reads the link statistics into the legend.
    clock->SetSeconds(36002);
    ASSERT_TRUE(PumpUntil([&] { return !LegendLoss(5).empty(); }));
    double loss = 0;
    ASSERT_TRUE(LegendLoss(5).BeforeFirst('%').ToCDouble(&loss)) << LegendLoss(5);
    EXPECT_GT(loss, 0.0) << LegendLoss(5);
    EXPECT_EQ(LegendLoss(6), "0.00%");
}

// Radio nodes whose frames carry no signal strength (the simulated gateway's
// default) while their data streams in: shown lost after a silent second,
// then never again however short their sample interval.
TEST_F(LivePlotsOnSim, AStreamingNodeWithoutSignalStrengthIsNotShownDisconnected)
{
    OpenAndSelect();
    if (HasFatalFailure()) {
        return;
    }
    LegendListCtrl* legend = frame->GetLegend();
    const auto icon = [&](unsigned node) {
        const LegendInfo* info = legend->FindLegendInfo(node);
        return info == nullptr ? wxString() : LegendListCtrl::ImageName(info->icons[LegendListCtrl::COL_CONNECTION]);
    };
    // Runs the statistics of the second and waits until both rows had them.
    const auto statistics = [&](std::int64_t second) {
        const std::size_t before = JournalEntries().size();
        clock->SetSeconds(second);
        return PumpUntil([&] {
            const std::vector<std::string> entries = JournalEntries();
            const auto since = entries.begin() + static_cast<std::ptrdiff_t>(std::min(before, entries.size()));
            return std::all_of(kRadioNodes.begin(), kRadioNodes.end(), [&](unsigned node) {
                const std::string call = "LegendListCtrl::SetConnection(" + std::to_string(node) + ",";
                return std::any_of(since, entries.end(),
                                   [&](const std::string& entry) { return entry.rfind(call, 0) == 0; });
            });
        });
    };
    // The rows come with the first samples; a second without frames then
    // shows the link lost.
    ASSERT_TRUE(statistics(36002));
    device->Step(1);
    ASSERT_TRUE(PollUntilDelivered(kFrameSize));
    ASSERT_TRUE(statistics(36003));
    ASSERT_TRUE(statistics(36004));
    for (const unsigned node : kRadioNodes) {
        EXPECT_EQ(icon(node), "network-wireless-disconnected") << "node " << node << " fell silent";
    }
    std::size_t frames = 1;
    for (std::int64_t second = 36005; second <= 36007; ++second) {
        device->Step(kTwoSecondsOfFrames / 2);
        frames += kTwoSecondsOfFrames / 2;
        ASSERT_TRUE(PollUntilDelivered(frames * kFrameSize));
        ASSERT_TRUE(statistics(second));
        for (const unsigned node : kRadioNodes) {
            EXPECT_NE(icon(node), "network-wireless-disconnected") << "node " << node << " at " << second;
        }
    }
}

}  // namespace
