// The status view on the real library and a simulated gateway with radio
// nodes 5 and 7 on a pseudo-terminal, chosen in the main window: "Send
// Request" reaches every node as one request to all of them, and the answers
// the library hands out land on the nodes' own lines at the window's clock
// second.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/Sample.h"
#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/StreamListener.h"
#include "wx/MainToolbarKit.h"
#include "wx/SimGatewayKit.h"
#include "wx/StatusDialog.h"
#include "wx/controls/MathPlot.h"

namespace {

using studio::test::PumpUntil;

// The gateway's address is kept apart from the nodes' because it counts among the known addresses
// and takes the request like them, yet must have no line of its own in the view.
constexpr unsigned kStatusLiveGateway = 0x8001;
const std::vector<unsigned> kStatusLiveNodes{5, 7};

// Couples the simulated gateway with a listener of its own, so that a test can compare what the
// device took, what the library handed out and what the view drew.
class StatusViewOnSim : public studio::test::SimBackedFrame {
protected:
    void SetUp() override
    {
        SimBackedFrame::SetUp();
        // The base class may skip the test during its own SetUp; the gateway is attached and the
        // window made only when it did not.
        if (!IsSkipped()) {
            AttachAndMakeFrame(studio::test::MakeStreamingGateway(kStatusLiveGateway, kStatusLiveNodes), true);
        }
    }
    // Opens the link, waits until the window knows every node and chooses
    // the link in the connect drop-down.
    void OpenAndSelect()
    {
        // The listener is registered before the link opens, so an answer that came earlier than
        // the click would be counted too and fail the check for exactly one per node.
        tavorin::ConnectionAddListener(answers, L"");
        ASSERT_TRUE(studio::test::OpenSimLink(port));
        // With nodes 5 and 7 the window must know three addresses, the third being the gateway's.
        // A hardwareID other than 0 shows that the node's device information has arrived as well.
        ASSERT_TRUE(PumpUntil([&] {
            return frame->GetAddrIDs(port).size() == kStatusLiveNodes.size() + 1 &&
                   std::all_of(kStatusLiveNodes.begin(), kStatusLiveNodes.end(),
                               [&](unsigned node) { return frame->GetDeviceInfo(port, node).hardwareID != 0; });
        })) << frame->GetAddrIDs(port).size() << " nodes known";
        studio::test::ChooseSerialLink(*frame, port);
        // A fatal assertion inside ChooseSerialLink leaves only that function, so its failure has
        // to be asked for here before the port state is looked at.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(settings.portStates[port], PORT_OPEN);
    }
    void TearDown() override
    {
        // Takes the same arguments as the registration in OpenAndSelect, and comes before the base
        // class's teardown so that the library has let go of the listener by then.
        tavorin::ConnectionRemoveListener(answers, L"");
        SimBackedFrame::TearDown();
    }

    // The status answers the library handed to its listeners, by node.
    class StatusAnswers : public tavorin::StreamListener {
    public:
        using Readings = decltype(tavorin::Sample::status);
        // The override is const, which is why the map and its mutex are mutable. The lock lets the
        // library deliver on a thread other than the one that polls Taken.
        void Received(const std::wstring&, unsigned node, const std::shared_ptr<std::vector<tavorin::TavorinConfig>>&,
                      const std::shared_ptr<std::vector<tavorin::TavorinCommands>>& commands,
                      const std::shared_ptr<std::vector<tavorin::Sample>>&) const override
        {
            if (!commands) {
                return;
            }
            for (const tavorin::TavorinCommands& command : *commands) {
                // The cast gives null for a command of another kind, so only valid status
                // responses are kept. They are appended rather than overwritten, so a second
                // answer from a node stays visible as a second entry.
                const auto* status = dynamic_cast<const tavorin::ServiceStatusResponse*>(command.GetCommand().get());
                if (status != nullptr && status->IsValid()) {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_answers[node].push_back(status->measurements);
                }
            }
        }
        // Returns a copy made under the lock, so the caller can walk through it while further
        // answers arrive.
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

    // Looks only at the dialog's direct children and presses the first one with this label. The
    // event goes to the child and, being a command event, travels up to the dialog if the child
    // does not handle it. A label that is not found fails the test without ending it.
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
    // The assertions in OpenAndSelect return from that helper alone, so the test has to stop
    // itself here.
    if (HasFatalFailure()) {
        return;
    }
    StatusDialog* status = frame->GetStatusDialog(true).get();
    ASSERT_NE(status, nullptr);
    // The index is cast to size_t further down; a negative one would turn into a huge position in
    // the layer list.
    for (const unsigned node : kStatusLiveNodes) {
        ASSERT_GE(frame->GetLayerIndex(node), 0) << node;
    }
    ASSERT_LT(frame->GetLayerIndex(kStatusLiveGateway), 0);
    // Starting from an empty list ties each request counted later to the click.
    ASSERT_TRUE(device->StatusRequests().empty());

    Click(*status, "Send Request");
    // Every node took the request, the library handed out both answers and
    // the view plotted them.
    const auto answered = [&] {
        const auto taken = answers->Taken();
        // Three entries are awaited: two nodes and the gateway. The comparison is "at least", so
        // that a surplus request ends the wait and then fails the exact comparison below instead
        // of running into the timeout.
        return device->StatusRequests().size() >= kStatusLiveNodes.size() + 1 &&
               std::all_of(kStatusLiveNodes.begin(), kStatusLiveNodes.end(), [&](unsigned node) {
                   // The first channel's line stands for the whole plot while waiting; the loop at
                   // the end goes through every channel.
                   const auto layer = static_cast<std::size_t>(frame->GetLayerIndex(node));
                   return taken.count(node) != 0 && status->GetLayers()[0][layer]->GetDataSize() != 0;
               });
    };
    ASSERT_TRUE(PumpUntil(answered));

    std::vector<unsigned> takenBy;
    // 0xFFFF is the address for all nodes. The order in which the nodes take the request is not
    // part of the check, hence the sorting; a request sent twice would leave more than three
    // addresses and fail.
    for (const tavorin::sim::SimDevice::StatusRequest& request : device->StatusRequests()) {
        EXPECT_EQ(request.destination, 0xFFFFu) << request.address;
        takenBy.push_back(request.address);
    }
    std::sort(takenBy.begin(), takenBy.end());
    EXPECT_EQ(takenBy, (std::vector<unsigned>{5, 7, kStatusLiveGateway})) << "one request, taken by every node";

    const auto taken = answers->Taken();
    const double second = static_cast<double>(clock->Seconds());
    for (const unsigned node : kStatusLiveNodes) {
        ASSERT_EQ(taken.count(node), 1u) << node;
        ASSERT_EQ(taken.at(node).size(), 1u) << node;
        // The readings are put into an otherwise default Sample so that DataGetValue can be asked
        // for each channel, which gives the expected value independently of the view.
        tavorin::Sample answer;
        answer.status = taken.at(node).front();
        const auto layer = static_cast<std::size_t>(frame->GetLayerIndex(node));
        // GetLayers is indexed by channel first and by the node's layer second.
        for (unsigned channel = 0; channel < status->GetLayers().size(); ++channel) {
            SCOPED_TRACE(testing::Message() << "node " << node << ", channel " << channel);
            const mpFXYVector& line = *status->GetLayers()[channel][layer];
            EXPECT_EQ(line.name, wxString::Format("%u", node));
            double value = 0;
            // False means that the answer carries no value for this channel; its line must then
            // stay empty instead of showing a 0.
            const bool carried = tavorin::DataGetValue(
                answer,
                tavorin::ChannelSpec(tavorin::VALUE_STATUS, channel, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE),
                value);
            ASSERT_EQ(line.GetDataSize(), carried ? 1u : 0u);
            if (carried) {
                EXPECT_EQ(line.GetX(0), second);
                EXPECT_EQ(line.GetY(0), value);
            }
        }
    }
}

}  // namespace
