// The TEDS queries on recording parts: one item per channel, the routing of
// received TEDS channel commands, the listener's texts reaching the expert
// dialog on the GUI thread, and an item replaced while a library thread is
// inside its listener.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/TavorinCommands.h"
#include "data/command/GccCommands.h"
#include "data/command/ServiceCommands.h"
#include "teds/TedsStreams.h"
#include "wx/devices/NotingExpertDialog.h"
#include "wx/devices/TEDSHandler.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {
namespace {

// One query's parts as the handler made them.
struct PartsRecord {
    wxString port;
    unsigned node = 0;
    unsigned channel = 0;
    unsigned mode = 0;
    std::shared_ptr<TEDSInterface::Listener> listener;
    int queries = 0;
    // Set from the destructor of RecordingParts. The record is shared with the fixture, so a test
    // can still read it after the handler has dropped the parts.
    bool destroyed = false;
};

// Takes the place of a real query: it talks to no hardware and only notes in the shared record
// what the handler does with it. The listener is kept there as well, so a test can call it the way
// the library would.
class RecordingParts : public TEDSQueryParts {
public:
    explicit RecordingParts(std::shared_ptr<PartsRecord> record) : m_record(std::move(record)) {}
    ~RecordingParts() override { m_record->destroyed = true; }
    void AddListener(std::shared_ptr<TEDSInterface::Listener> listener) override
    {
        m_record->listener = std::move(listener);
    }
    void Query() override { ++m_record->queries; }

private:
    std::shared_ptr<PartsRecord> m_record;
};

class TEDSHandlerTest : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        // A skip in the base fixture does not end this function by itself, so it has to leave
        // before a frame is made.
        if (IsSkipped()) {
            return;
        }
        // Installed before the frame and its handler exist, so every query of a test gets
        // recording parts. The returned factory is kept so that TearDown can put it back.
        previousParts = SetTEDSPartsFactory([this](const wxString& port, unsigned node, unsigned channel,
                                                   unsigned mode) {
            // Records are appended in the order of the queries, so parts[0] belongs to the first
            // query of a test and parts[1] to the second, even if both name the same channel.
            parts.push_back(std::make_shared<PartsRecord>(PartsRecord{port, node, channel, mode, nullptr, 0, false}));
            return std::make_unique<RecordingParts>(parts.back());
        });
        MakeFrame();
        frame->SetUserMode(2);
        auto made = std::make_shared<NotingExpertDialog>(frame);
        dialog = made.get();
        // Putting the noting dialog into the frame's own slot makes it the receiver of the
        // handler's texts. The slot shares ownership, which keeps the raw pointer in `dialog`
        // usable after `made` goes out of scope.
        frame->GetSensorConfigDialog(false) = made;
        handler = frame->GetTEDSHandler(true).get();
    }
    void TearDown() override
    {
        ScriptedMainFrame::TearDown();
        // The installed factory captures this fixture, so it must not stay in place once the test
        // is over.
        SetTEDSPartsFactory(previousParts);
    }
    // Runs the pending events first, because texts are only posted by the handler and arrive when
    // the event loop turns. The result is a copy, and nothing here clears the dialog's list.
    std::vector<TEDSDelivery> Delivered()
    {
        Pump();
        return dialog->deliveries;
    }
    static std::shared_ptr<tavorin::TavorinCommands> Envelope(std::shared_ptr<tavorin::TavorinCommand> command)
    {
        return std::make_shared<tavorin::TavorinCommands>(command);
    }

    TEDSPartsFactory previousParts;
    std::vector<std::shared_ptr<PartsRecord>> parts;
    NotingExpertDialog* dialog = nullptr;
    TEDSHandler* handler = nullptr;
};

TEST_F(TEDSHandlerTest, ANewQueryOfAChannelReplacesItsItem)
{
    handler->Query("COM1", 5, 0, 1);
    handler->Query("COM1", 5, 0, 1);
    ASSERT_EQ(parts.size(), 2u);
    // The second query has the same port, node and channel, so the first item's parts must be gone
    // while the count stays at 1.
    EXPECT_TRUE(parts[0]->destroyed);
    EXPECT_EQ(parts[0]->queries, 1);
    EXPECT_FALSE(parts[1]->destroyed);
    EXPECT_EQ(parts[1]->queries, 1);
    EXPECT_NE(parts[1]->listener, nullptr);
    EXPECT_EQ(handler->ItemCount(), 1u);

    // Only the channel has to differ for a second item: channel 1 is added next to channel 0,
    // whose parts stay alive.
    handler->Query("COM1", 5, 1, 2);
    EXPECT_EQ(handler->ItemCount(), 2u);
    EXPECT_FALSE(parts[1]->destroyed);
    EXPECT_EQ(parts[2]->channel, 1u);
    EXPECT_EQ(parts[2]->mode, 2u);
}

TEST_F(TEDSHandlerTest, TedsChannelCommandsReachEveryMatchingChannelInRisingOrder)
{
    // Channel 1 is queried before channel 0, so the expected order 0, 1 can only come from the
    // channel numbers and not from the order of the queries.
    handler->Query("COM1", 5, 1, 1);
    handler->Query("COM1", 5, 0, 1);
    // The first argument is a bit mask of channels: 0x03 has bits 0 and 1 set, so both items match
    // and each gets the same text.
    const auto command = std::make_shared<tavorin::GCCCommandVyraTEDSSetModeRequest>(
        std::uint8_t{0x03}, static_cast<tavorin::VyraDAQTEDSMode>(1));
    const std::string text = wxString(command->ToString()).ToStdString();
    handler->OnCommandUpdate("COM1", 5, Envelope(command));
    EXPECT_EQ(Delivered(), (std::vector<TEDSDelivery>{{"COM1", 5, 0, TEDS_RESULT_MESSAGES, text, true},
                                                      {"COM1", 5, 1, TEDS_RESULT_MESSAGES, text, true}}));
}

TEST_F(TEDSHandlerTest, OtherCommandsChannelsNodesAndConnectionsGiveNothing)
{
    handler->Query("COM1", 5, 0, 1);
    const auto teds = [](std::uint8_t mask) {
        return std::make_shared<tavorin::GCCCommandVyraTEDSSetModeRequest>(mask,
                                                                           static_cast<tavorin::VyraDAQTEDSMode>(1));
    };
    // Three near misses for the item COM1, node 5, channel 0: mask 0x02 names channel 1 only, then
    // the node differs, then the port.
    handler->OnCommandUpdate("COM1", 5, Envelope(teds(0x02)));
    handler->OnCommandUpdate("COM1", 6, Envelope(teds(0x01)));
    handler->OnCommandUpdate("COM2", 5, Envelope(teds(0x01)));
    // User GPIO and wake-up source of the same channel.
    handler->OnCommandUpdate("COM1", 5, Envelope(std::make_shared<tavorin::GCCCommandVyraGPIOGetRequest>(0x01)));
    handler->OnCommandUpdate("COM1", 5,
                             Envelope(std::make_shared<tavorin::GCCCommandVyraWakeupGetTriggerTimeRequest>(0x01)));
    handler->OnCommandUpdate("COM1", 5,
                             Envelope(std::make_shared<tavorin::ServiceSetOperatingModeRequest>(
                                 tavorin::ServiceOperatingModeActive)));
    // An envelope without a command and a null envelope must both be accepted and give no text.
    handler->OnCommandUpdate("COM1", 5, std::make_shared<tavorin::TavorinCommands>());
    handler->OnCommandUpdate("COM1", 5, nullptr);
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(TEDSHandlerTest, ListenerTextsReachTheDialogOnTheGuiThreadInOrder)
{
    handler->Query("COM1", 5, 3, 1);
    ASSERT_EQ(parts.size(), 1u);
    // The reference sheet ends in a template the parser does not know.
    const std::shared_ptr<const TEDSTransducer> transducer = tavorin::test::WalkDataSheet(
        tavorin::test::ReferenceImage());
    // Guards the access to GetErrors()[0] below, and fixes that exactly one error text precedes
    // the printed data.
    ASSERT_EQ(transducer->GetErrors().size(), 1u);
    std::thread libraryThread([&] {
        parts[0]->listener->TransducerResult(transducer);
        parts[0]->listener->QueryError("no device");
    });
    libraryThread.join();
    // The thread has finished, yet nothing has arrived: the listener must not call the dialog
    // directly from the library thread. Only the pump inside Delivered brings the texts over.
    EXPECT_TRUE(dialog->deliveries.empty());
    // One TransducerResult gives two deliveries, first the parser's error as a message and then
    // the printed data. The later QueryError follows them.
    EXPECT_EQ(Delivered(), (std::vector<TEDSDelivery>{
                               {"COM1", 5, 3, TEDS_RESULT_MESSAGES, transducer->GetErrors()[0], true},
                               {"COM1", 5, 3, TEDS_RESULT_TRANSDUCER_DATA, transducer->Print(), true},
                               {"COM1", 5, 3, TEDS_RESULT_MESSAGES, "no device", true},
                           }));
}

TEST_F(TEDSHandlerTest, StopSendsActiveOperationAndKeepsTheItems)
{
    handler->Stop("COM1", 5);
    handler->Query("COM1", 5, 0, 1);
    handler->Stop("COM1", 5);
    const std::wstring expected =
        tavorin::TavorinCommands(std::make_shared<tavorin::ServiceSetOperatingModeRequest>(
                                     tavorin::ServiceOperatingModeActive))
            .ToString();
    // Both calls send, the one before any query as well as the one after it, so Stop does not
    // depend on an item being there.
    ASSERT_EQ(library->sentCommands.size(), 2u);
    for (const SentCommand& sent : library->sentCommands) {
        EXPECT_EQ(sent.port, L"COM1");
        EXPECT_EQ(sent.node, 5u);
        EXPECT_EQ(sent.envelope, expected);
    }
    EXPECT_EQ(handler->ItemCount(), 1u);
    EXPECT_FALSE(parts[0]->destroyed);
}

TEST_F(TEDSHandlerTest, AReplacedItemsListenerPostsNothingMore)
{
    handler->Query("COM1", 5, 0, 1);
    // This copy keeps the listener alive after the handler has dropped the item, as a library
    // thread still inside a call would.
    const std::shared_ptr<TEDSInterface::Listener> old = parts[0]->listener;
    std::atomic<bool> started{false};
    std::thread libraryThread([&] {
        for (int call = 0; call < 200; ++call) {
            old->QueryError("busy");
            started = true;
        }
    });
    // Waits until at least one call has returned, so the replacement below can fall between or
    // into the remaining calls of the thread.
    while (!started) {
        std::this_thread::yield();
    }
    handler->Query("COM1", 5, 0, 1);
    libraryThread.join();
    ASSERT_TRUE(parts[0]->destroyed);
    // This call surely comes after the replacement. Its text differs from the thread's, so a
    // delivery reading "late" would fail the loop below.
    old->QueryError("late");
    // How many "busy" texts got through before the replacement depends on timing, so the loop
    // checks their content and not their number.
    for (const TEDSDelivery& delivery : Delivered()) {
        EXPECT_EQ(delivery.text, "busy");
        EXPECT_EQ(delivery.channel, 0u);
        EXPECT_TRUE(delivery.onGuiThread);
    }
}

}  // namespace
}  // namespace studio::test
