// A TEDS query end to end: the main window's handler with the library's own
// relay master, over an external link to a simulated data-acquisition node
// whose channel 3 carries the reference sensor. The report reaching the
// expert dialog is the one the same memory gives when read directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/command/GccCommands.h"
#include "teds/ReferenceSensor.h"
#include "teds/RelayTestSupport.h"
#include "teds/TEDSInterface.h"
#include "teds/TEDSTransducer.h"
#include "wx/devices/NotingExpertDialog.h"
#include "wx/devices/TEDSHandler.h"
#include "wx/support/ExternalSimNode.h"
#include "wx/support/GuiLibraryFakes.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {
namespace {

constexpr unsigned kNode = ExternalSimNode::kAddress;
constexpr unsigned kChannel = 3;

// Keeps the transducers a query reports.
class TransducerCatcher final : public TEDSInterface::Listener {
public:
    void TransducerResult(const std::shared_ptr<const TEDSTransducer>& transducer) override
    {
        // Shares ownership, so the transducer can still be printed after the query has ended.
        transducers.push_back(transducer);
    }
    // Errors are not kept; a failed query shows as a missing transducer.
    void QueryError(const std::string& /*message*/) override {}

    std::vector<std::shared_ptr<const TEDSTransducer>> transducers;
};

// The report of the sensor read through a relay without any link between.
std::string DirectReport(const tavorin::test::DS2430AImage& sensor)
{
    tavorin::test::SimulatedRelay relay;
    relay.AddDevice(sensor);
    tavorin::test::RelayTestMaster master(&relay);
    TEDSInterface reader(master);
    const auto catcher = std::make_shared<TransducerCatcher>();
    reader.AddListener(catcher);
    // The result is read as soon as this returns, without pumping events, unlike the query through
    // the handler.
    reader.Query();
    // Anything but exactly one transducer gives an empty text, which the test's check for the
    // "Transducer:" prefix rejects.
    return catcher->transducers.size() == 1 ? catcher->transducers[0]->Print() : std::string();
}

class TEDSHandlerOnSim : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        // In place before MakeFrame, so the frame works with the recording library from its start.
        install = std::make_unique<GuiLibraryInstall>(recording);
        settings.portStates[kPort] = PORT_OPEN;
        tavorin::sim::SimNodeSpec node = ExternalSimNode::Spec(32, {});
        // Set in the specification before the node is built from it; the sensor is then attached
        // to one of the node's relays.
        node.tedsRelays = true;
        sim = std::make_unique<ExternalSimNode>(kPort, node);
        sim->Device().TedsRelays(kNode).Relay(kChannel).AddDevice(sensor);
        MakeFrame();
        frame->SetUserMode(2);
        // Replaces the dialog in the frame's own slot, so reports meant for the expert dialog are
        // noted. The slot was just filled with this type, which is what makes the static_cast
        // below valid.
        frame->GetSensorConfigDialog(false) = std::make_shared<NotingExpertDialog>(frame);
        dialog = static_cast<NotingExpertDialog*>(frame->GetSensorConfigDialog(false).get());
        ASSERT_TRUE(sim->Open(*frame));
        frame->SelectConnection({kPort, "", 0, 1}, false);
        Pump();
    }
    void TearDown() override
    {
        // Null when SetUp was skipped. The node is released and the pending events are handled
        // while the frame still exists; the node itself is destroyed last, after the base's
        // TearDown.
        if (sim) {
            sim->Release();
            Pump();
        }
        dialog = nullptr;
        install.reset();
        ScriptedMainFrame::TearDown();
        sim.reset();
    }

    std::vector<TEDSDelivery> Reports() const
    {
        std::vector<TEDSDelivery> reports;
        // The dialog notes every kind of delivery, and only transducer data counts as a report.
        std::copy_if(dialog->deliveries.begin(), dialog->deliveries.end(), std::back_inserter(reports),
                     [](const TEDSDelivery& delivery) { return delivery.kind == TEDS_RESULT_TRANSDUCER_DATA; });
        return reports;
    }
    // Whether the node received the TEDS set-mode request for the channel mask.
    bool SetModeRequested(std::uint8_t mask) const
    {
        const std::vector<tavorin::sim::FlashRecord> records = sim->Device().CommandRecords();
        return std::any_of(records.begin(), records.end(), [&](const tavorin::sim::FlashRecord& record) {
            // Commands of another type give null here and are passed over. The mask is compared as
            // a whole, so a request covering further channels would not match.
            const auto request =
                std::dynamic_pointer_cast<const tavorin::GCCCommandVyraTEDSSetModeRequest>(record.request.GetCommand());
            return record.address == kNode && request && request->channelMask == mask;
        });
    }

    static inline const wxString kPort = "teds-sim";
    const tavorin::test::DS2430AImage sensor = tavorin::test::ReferenceSensor();
    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    std::unique_ptr<ExternalSimNode> sim;
    NotingExpertDialog* dialog = nullptr;
};

TEST_F(TEDSHandlerOnSim, AQueryOfAChannelBringsItsSensorsReportToTheExpertDialog)
{
    // Taken through wxString and back, so that the direct report is in the same form as the text
    // the dialog noted.
    const std::string expected = wxString(DirectReport(sensor).c_str(), wxConvLibc).ToStdString();
    ASSERT_EQ(expected.rfind("Transducer:", 0), 0u) << expected;

    frame->GetTEDSHandler(true)->Query(kPort, kNode, kChannel, 1);
    // The answer arrives through events after Query has returned. On a timeout all deliveries are
    // printed, including those that are not reports.
    ASSERT_TRUE(PumpUntil([this] { return !Reports().empty(); })) << testing::PrintToString(dialog->deliveries);
    // Lets a surplus report arrive, which the comparison with exactly one delivery would then
    // reveal.
    Pump();
    EXPECT_EQ(Reports(), (std::vector<TEDSDelivery>{{kPort.ToStdString(), kNode, kChannel,
                                                     TEDS_RESULT_TRANSDUCER_DATA, expected, true}}));
    // Channels count from zero in the mask: channel 3 is 1 << 3 = 0x08, while 0x04 would be
    // channel 2.
    EXPECT_TRUE(SetModeRequested(0x08));
    EXPECT_FALSE(SetModeRequested(0x04));
}

}  // namespace
}  // namespace studio::test
