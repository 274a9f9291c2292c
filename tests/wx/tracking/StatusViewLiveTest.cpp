// The status view on the real library and a simulated gateway with radio
// nodes 5 and 7 on a pseudo-terminal, chosen in the main window: "Send
// Request" reaches every node as one request to all of them, and the answers
// the library hands out land on the nodes' own lines at the window's clock
// second.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "data/Sample.h"
#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/StreamListener.h"
#include "wx/controls/MathPlot.h"
#include "wx/support/MainToolbarKit.h"
#include "wx/support/SimGatewayKit.h"
#include "wx/tracking/StatusDialog.h"

namespace {

using studio::test::PumpUntil;

constexpr unsigned kStatusLiveGateway = 0x8001;
const std::vector<unsigned> kStatusLiveNodes{5, 7};

class StatusViewOnSim : public studio::test::SimBackedFrame {
protected:
    void SetUp() override
    {
        SimBackedFrame::SetUp();
        if (!IsSkipped()) {
            AttachAndMakeFrame(studio::test::MakeStreamingGateway(kStatusLiveGateway, kStatusLiveNodes, 32, nullptr,
                                                                  [this] { return simClockMs.load(); }),
                               true);
        }
    }
    // Opens the link, waits until the window knows every node and chooses
    // the link in the connect drop-down.
    void OpenAndSelect()
    {
        tavorin::ConnectionAddListener(answers, L"");
        ASSERT_TRUE(studio::test::OpenSimLink(port));
        ASSERT_TRUE(PumpUntil([&] {
            return frame->GetAddrIDs(port).size() == kStatusLiveNodes.size() + 1 &&
                   std::all_of(kStatusLiveNodes.begin(), kStatusLiveNodes.end(),
                               [&](unsigned node) { return frame->GetDeviceInfo(port, node).hardwareID != 0; });
        })) << frame->GetAddrIDs(port).size() << " nodes known";
        studio::test::ChooseSerialLink(*frame, port);
        ASSERT_FALSE(HasFatalFailure());
        // The link's open state reaches the window through its event queue.
        ASSERT_TRUE(PumpUntil([&] { return settings.portStates[port] == PORT_OPEN; }));
    }
    void TearDown() override
    {
        tavorin::ConnectionRemoveListener(answers, L"");
        SimBackedFrame::TearDown();
    }

    // The status answers the library handed to its listeners, by node.
    class StatusAnswers : public tavorin::StreamListener {
    public:
        using Readings = decltype(tavorin::Sample::status);
        void Received(const std::wstring&, unsigned node, const std::shared_ptr<std::vector<tavorin::TavorinConfig>>&,
                      const std::shared_ptr<std::vector<tavorin::TavorinCommands>>& commands,
                      const std::shared_ptr<std::vector<tavorin::Sample>>&) const override
        {
            if (!commands) {
                return;
            }
            for (const tavorin::TavorinCommands& command : *commands) {
                const auto* status = dynamic_cast<const tavorin::ServiceStatusResponse*>(command.GetCommand().get());
                if (status != nullptr && status->IsValid()) {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_answers[node].push_back(status->measurements);
                }
            }
        }
        std::map<unsigned, std::vector<Readings>> Taken() const
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            return m_answers;
        }

    private:
        mutable std::mutex m_mutex;
        mutable std::map<unsigned, std::vector<Readings>> m_answers;
    };
    const std::shared_ptr<StatusAnswers> answers = std::make_shared<StatusAnswers>();
    // The nodes' clock (milliseconds), from the computer's time so that the
    // library finds their clocks right.
    std::atomic<std::uint64_t> simClockMs{static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count())};

    void Click(wxWindow& dialog, const wxString& label)
    {
        for (wxWindow* child : dialog.GetChildren()) {
            if (child->GetLabel() == label) {
                wxCommandEvent event(wxEVT_BUTTON, child->GetId());
                event.SetEventObject(child);
                child->ProcessWindowEvent(event);
                return;
            }
        }
        ADD_FAILURE() << label;
    }
};

TEST_F(StatusViewOnSim, SendRequestAsksEveryNodeOnceAndPlotsTheAnswers)
{
    OpenAndSelect();
    if (HasFatalFailure()) {
        return;
    }
    StatusDialog* status = frame->GetStatusDialog(true).get();
    ASSERT_NE(status, nullptr);
    for (const unsigned node : kStatusLiveNodes) {
        ASSERT_GE(frame->GetLayerIndex(node), 0) << node;
    }
    ASSERT_LT(frame->GetLayerIndex(kStatusLiveGateway), 0);
    const auto line = [&](unsigned channel, unsigned node) -> const mpFXYVector& {
        return *status->GetLayers()[channel][static_cast<std::size_t>(frame->GetLayerIndex(node))];
    };
    const auto broadcasts = [&] {
        std::vector<unsigned> takenBy;
        for (const tavorin::sim::SimDevice::StatusRequest& request : device->StatusRequests()) {
            if (request.destination == 0xFFFFu) {
                takenBy.push_back(request.address);
            }
        }
        std::sort(takenBy.begin(), takenBy.end());
        return takenBy;
    };
    // The library asks each new node for its status by itself; that answer
    // is plotted too. Waited for, so that it cannot cross the button's.
    ASSERT_TRUE(PumpUntil([&] {
        const auto taken = answers->Taken();
        return std::all_of(kStatusLiveNodes.begin(), kStatusLiveNodes.end(), [&](unsigned node) {
            return taken.count(node) != 0 && line(0, node).GetDataSize() != 0;
        });
    })) << "the library's own status check";
    ASSERT_TRUE(broadcasts().empty());
    const auto before = answers->Taken();
    std::map<unsigned, std::vector<std::size_t>> pointsBefore;
    // The nodes' own data may have plotted a channel in this second and the
    // one before already; the view keeps one point per second, so the
    // button's answer cannot add to such a line.
    std::map<unsigned, std::vector<bool>> secondTaken;
    const auto now = static_cast<double>(clock->Seconds());
    for (const unsigned node : kStatusLiveNodes) {
        for (unsigned channel = 0; channel < status->GetLayers().size(); ++channel) {
            const mpFXYVector& plotted = line(channel, node);
            const std::size_t size = plotted.GetDataSize();
            pointsBefore[node].push_back(size);
            secondTaken[node].push_back(size >= 2 && plotted.GetX(size - 1) == now &&
                                        plotted.GetX(size - 2) == now - 1);
        }
    }
    // The window's clock stands still: the button's answer falls in the
    // second of the library's, whose point moves back a second, and no new
    // second plots the nodes' radio figures meanwhile.
    // A node takes a message with the sequence number of the one it took
    // last from the computer as a repeat, for two seconds; the button's
    // broadcast may carry the number of the library's own request.
    simClockMs += 2001;

    Click(*status, "Send Request");
    // Every node took the request, the library handed out both answers and
    // the view plotted them.
    const double second = static_cast<double>(clock->Seconds());
    // The answers reach the view in batches: every channel the node's last
    // answer carries is plotted before the view is looked at.
    const auto plottedAll = [&](const auto& taken, unsigned node) {
        tavorin::Sample answer;
        answer.status = taken.at(node).back();
        for (unsigned channel = 0; channel < status->GetLayers().size(); ++channel) {
            double value = 0;
            const bool carried = tavorin::DataGetValue(
                answer,
                tavorin::ChannelSpec(tavorin::VALUE_STATUS, channel, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE),
                value);
            if (carried && !secondTaken.at(node)[channel] &&
                line(channel, node).GetDataSize() <= pointsBefore.at(node)[channel]) {
                return false;
            }
        }
        return true;
    };
    const auto answered = [&] {
        const auto taken = answers->Taken();
        return broadcasts().size() >= kStatusLiveNodes.size() + 1 &&
               std::all_of(kStatusLiveNodes.begin(), kStatusLiveNodes.end(), [&](unsigned node) {
                   return taken.at(node).size() > before.at(node).size() &&
                          line(0, node).GetDataSize() > pointsBefore.at(node)[0] && plottedAll(taken, node);
               });
    };
    const auto describe = [&] {
        std::ostringstream text;
        const auto taken = answers->Taken();
        text << "broadcasts " << broadcasts().size();
        for (const unsigned node : kStatusLiveNodes) {
            text << "; node " << node << " answers " << before.at(node).size() << "->" << taken.at(node).size();
            for (unsigned channel = 0; channel < status->GetLayers().size(); ++channel) {
                text << " " << pointsBefore.at(node)[channel] << "->" << line(channel, node).GetDataSize();
            }
        }
        return text.str();
    };
    ASSERT_TRUE(PumpUntil(answered)) << describe();
    EXPECT_EQ(broadcasts(), (std::vector<unsigned>{5, 7, kStatusLiveGateway})) << "one request, taken by every node";

    const auto taken = answers->Taken();
    for (const unsigned node : kStatusLiveNodes) {
        tavorin::Sample answer;
        answer.status = taken.at(node).back();
        for (unsigned channel = 0; channel < status->GetLayers().size(); ++channel) {
            SCOPED_TRACE(testing::Message() << "node " << node << ", channel " << channel);
            const mpFXYVector& plotted = line(channel, node);
            EXPECT_EQ(plotted.name, wxString::Format("%u", node));
            double value = 0;
            const bool carried = tavorin::DataGetValue(
                answer,
                tavorin::ChannelSpec(tavorin::VALUE_STATUS, channel, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE),
                value);
            const std::size_t earlier = pointsBefore.at(node)[channel];
            const bool added = carried && !secondTaken.at(node)[channel];
            // Signal strength and losses come from the link's own figures
            // each second, which may plot this second's point meanwhile.
            const bool linkFigure = channel >= 3 && channel <= 5;
            if (linkFigure && !carried) {
                EXPECT_LE(plotted.GetDataSize(), earlier + 1);
                continue;
            }
            ASSERT_EQ(plotted.GetDataSize(), added ? earlier + 1 : earlier);
            if (added) {
                EXPECT_EQ(plotted.GetX(earlier), second);
                EXPECT_EQ(plotted.GetY(earlier), value);
            }
        }
    }
}

}  // namespace
