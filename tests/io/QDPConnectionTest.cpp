// The link base on a manual clock: first connect, user disconnects, status
// texts, the keep-alive cycle across reconnects and listener forwarding.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>

#include "LinkTestSupport.h"
#include "data/Encoding.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::RecordingListener;
using test::ScriptedVariant;
using Op = ScriptedVariant::Op;

// Gives each test one recording listener, which MakeListened attaches right after creating the
// link, before the test moves the clock. This way the first connect and its status are recorded as
// well.
class LinkBaseTest : public test::LinkTest {
protected:
    std::shared_ptr<ScriptedVariant> MakeListened(ConnectionSettings settings)
    {
        auto link = MakeLink(settings);
        link->AddListener(listener);
        return link;
    }

    const std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

// Reduces the recorded calls to operation and flag, so that a test can compare the whole sequence
// without the thread each call ran on.
std::vector<std::pair<Op, bool>> opsOf(const ScriptedVariant& link)
{
    std::vector<std::pair<Op, bool>> ops;
    for (const auto& call : link.Calls()) {
        ops.emplace_back(call.op, call.flag);
    }
    return ops;
}

// Steps to 49 ms and then to 50 ms to pin the delay from both sides. The flag of this first
// Connect is true; the keep-alive test below expects false for the ones that follow.
TEST_F(LinkBaseTest, FirstConnectRunsOnTheSerialThreadFiftyMillisecondsAfterCreation)
{
    const auto link = MakeListened(Settings());
    AdvanceOnSerial(49ms);
    EXPECT_EQ(link->CountOf(Op::Connect), 0u);
    AdvanceOnSerial(1ms);
    const auto calls = link->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, Op::Connect);
    EXPECT_TRUE(calls[0].flag);
    // Asks the serial context for its own thread and compares it with the one that made the call.
    EXPECT_EQ(calls[0].thread, RunOn(AsyncThread::GetIOContext(ContextType::Serial)));
    FlushListeners();
    EXPECT_EQ(listener->Statuses(), (std::vector<RecordingListener::Status>{{true, L"opened"}}));
    link->Disconnect(false, false);
}

// Stops at 20 ms, well before the attempt due at 50 ms, then moves on to 70 ms. The attempt must
// be reported as canceled exactly once, and no Connect may show up among the calls.
TEST_F(LinkBaseTest, UserDisconnectBeforeTheFirstAttemptCancelsIt)
{
    test::LogCapture capture(0);
    const auto link = MakeListened(Settings());
    timers->Advance(20ms);
    link->Disconnect(true, true);
    EXPECT_TRUE(link->IsStoppedByUser());
    timers->Advance(50ms);

    // The wording of the error differs between platforms, so the expected text is built from the
    // error code.
    const std::string canceled =
        "TimedReOpen: canceled, " + boost::system::error_code(boost::asio::error::operation_aborted).message();
    const auto texts = capture.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), canceled), 1);
    EXPECT_EQ(opsOf(*link), (std::vector<std::pair<Op, bool>>{{Op::Disconnect, true}}));
    FlushListeners();
    EXPECT_EQ(listener->Statuses(), (std::vector<RecordingListener::Status>{{false, L"stopped"}}));
}

struct StatusCase {
    const wchar_t* given;
    const wchar_t* reported;
};

class StopTextTest : public LinkBaseTest, public ::testing::WithParamInterface<StatusCase> {};

// Stops the link with a given text and reads back the one status that the listener gets.
TEST_P(StopTextTest, ReachesListenersTrimmed)
{
    const auto link = MakeListened(Settings());
    link->StopQDPConnection(true, GetParam().given);
    FlushListeners();
    EXPECT_EQ(listener->Statuses(), (std::vector<RecordingListener::Status>{{false, GetParam().reported}}));
}

// Blanks and line ends are cut from both ends, while a blank inside, as in "port gone", stays. An
// empty text is replaced by "stopped".
INSTANTIATE_TEST_SUITE_P(Texts, StopTextTest,
                         ::testing::Values(StatusCase{L" x ", L"x"}, StatusCase{L"", L"stopped"},
                                           StatusCase{L"port gone\n", L"port gone"}));

// Queues a status and a response and stops the link before any of them has run. Both must still
// arrive, with the stop as the last status. The response itself may be null, because the listener
// records the name of the connection.
TEST_F(LinkBaseTest, StoppingDropsNoCallAlreadyQueued)
{
    const auto link = MakeListened(Settings());
    link->SendStatusUpdate(true, L"opened");
    link->ReceivedServiceResponse(5, nullptr);
    link->StopQDPConnection(true, L"");
    FlushListeners();
    EXPECT_EQ(listener->Statuses(),
              (std::vector<RecordingListener::Status>{{true, L"opened"}, {false, L"stopped"}}));
    EXPECT_EQ(listener->Responses(), std::vector<std::wstring>{L"COM3"});
}

// The keep-alive frame as expected on the wire: destination 0xFFFF, source 0, and the request id
// as the last byte.
Bytes echoRequest(std::uint8_t requestID)
{
    return {0x02, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x10, 0x40, 0x00, requestID};
}

// The service requests among the frames written; the node validation of a
// connected link writes configuration requests of its own.
std::vector<Bytes> serviceFrames(const ScriptedVariant& link)
{
    std::vector<Bytes> frames;
    for (const Bytes& frame : link.Written()) {
        // The length is tested first, so that shorter frames are never read at index 6 or 7.
        if (frame.size() > 7 && frame[6] == 0x01 && frame[7] == 0x10) {
            frames.push_back(frame);
        }
    }
    return frames;
}

// The interval is in seconds, and 0 turns the keep-alive off. With a reconnect interval of 0 the
// new Connect follows within the same step of the clock, so the tests need not allow for another
// delay.
ConnectionSettings keepAliveSettings(std::uint32_t interval)
{
    ConnectionSettings settings(L"COM3", CONNECTION_SERIAL);
    // Reliable transport on: the echo to all nodes still goes straight out.
    settings.reliableUnrouted = true;
    settings.keepAliveInterval = interval;
    settings.reconnectInterval = 0;
    return settings;
}

// Nobody answers here. With a 1 s interval, echoes go out at 1, 2 and 3 s, and at 4 s the link is
// closed and opened again in place of a fourth echo. The same round then repeats until 8 s.
TEST_F(LinkBaseTest, SilentNodeIsReconnectedEveryFourthIntervalForEver)
{
    test::LogCapture capture(-2);
    const auto link = MakeLink(keepAliveSettings(1));
    timers->Advance(999ms);
    EXPECT_TRUE(serviceFrames(*link).empty());
    // Brings the clock from 999 ms to exactly 4 s, the fourth interval.
    timers->Advance(3001ms);
    EXPECT_EQ(serviceFrames(*link), (std::vector<Bytes>{echoRequest(1), echoRequest(2), echoRequest(3)}));
    EXPECT_EQ(opsOf(*link), (std::vector<std::pair<Op, bool>>{
                                {Op::Connect, true}, {Op::Disconnect, false}, {Op::Connect, false}}));

    timers->Advance(1s);
    ASSERT_EQ(serviceFrames(*link).size(), 4u) << "the keep-alive goes on after the reconnect";
    // The request ids run on across the reconnect, while the count of missed answers starts again
    // at 1.
    EXPECT_EQ(serviceFrames(*link).back(), echoRequest(4));
    timers->Advance(3s);
    // Echoes 4, 5 and 6 went out at 5, 6 and 7 s; 8 s brought the second reconnect and so the
    // third Connect.
    EXPECT_EQ(serviceFrames(*link).size(), 6u);
    EXPECT_EQ(link->CountOf(Op::Connect), 3u);

    const std::vector<std::string> round{"KeepAlive missed 1 times", "KeepAlive missed 2 times",
                                         "KeepAlive missed 3 times", "KeepAlive reconnect"};
    // Two full rounds are expected and nothing else, so any other message at this capture level
    // fails the test as well.
    std::vector<std::string> expected = round;
    expected.insert(expected.end(), round.begin(), round.end());
    EXPECT_EQ(capture.Texts(), expected);
    link->Disconnect(false, false);
}

// A response from the node; counted tells whether the interval is still taken as missed after it.
struct ResponseCase {
    const char* name;
    ServiceGroup group;
    std::uint8_t type;
    bool counted;
};

class KeepAliveAnswerTest : public LinkBaseTest, public ::testing::WithParamInterface<ResponseCase> {};

// Hands in a response between the first and the second tick. Both echoes go out in each case; the
// difference is whether the second tick logs a missed answer.
TEST_P(KeepAliveAnswerTest, OnlyAnEchoResponseResetsTheCount)
{
    test::LogCapture capture(-2);
    const auto link = MakeLink(keepAliveSettings(1));
    timers->Advance(1s);
    link->ReceivedServiceResponse(5, std::make_shared<ServiceResponse>(GetParam().group, GetParam().type));
    timers->Advance(1s);
    EXPECT_EQ(serviceFrames(*link), (std::vector<Bytes>{echoRequest(1), echoRequest(2)}));
    const auto texts = capture.Texts();
    EXPECT_EQ(texts.empty(), !GetParam().counted);
    link->Disconnect(false, false);
}

// An echo response is the general group with type 0. The other two rows each change one of these,
// so both must match.
INSTANTIATE_TEST_SUITE_P(Responses, KeepAliveAnswerTest,
                         ::testing::Values(ResponseCase{"echo", SERVICE_GENERAL, 0, false},
                                           ResponseCase{"version", SERVICE_GENERAL, 1, true},
                                           ResponseCase{"otherGroup", SERVICE_DEVICE, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole minute passes without an echo, and the single Connect shows that no reconnect was
// started either.
TEST_F(LinkBaseTest, NoKeepAliveWithoutInterval)
{
    const auto link = MakeLink(keepAliveSettings(0));
    timers->Advance(60s);
    EXPECT_TRUE(serviceFrames(*link).empty());
    EXPECT_EQ(link->CountOf(Op::Connect), 1u);
    link->Disconnect(false, false);
}

// The link runs for 1 s without a keep-alive before the interval is set to 2. The first echo, with
// id 1, must be out 2 s after the change, without a new connection being asked for.
TEST_F(LinkBaseTest, KeepAliveTurnedOnLaterStartsTicking)
{
    const auto link = MakeLink(keepAliveSettings(0));
    timers->Advance(1s);
    EXPECT_TRUE(link->UpdateSettings(keepAliveSettings(2)));
    timers->Advance(2s);
    EXPECT_EQ(serviceFrames(*link), std::vector<Bytes>{echoRequest(1)});
    link->Disconnect(false, false);
}

// A listener that fails on each delivery. Its override would hide other Received overloads of the
// base class, so the using declaration brings them back.
class Throwing : public StreamListener {
public:
    using StreamListener::Received;
    void Received(const std::wstring&, unsigned, const std::shared_ptr<std::vector<TavorinConfig>>&,
                  const std::shared_ptr<std::vector<TavorinCommands>>&,
                  const std::shared_ptr<std::vector<Sample>>&) const override
    {
        throw std::runtime_error("boom");
    }
};

// The throwing listener stands between two recording ones, so the last one gets its data only if
// the exception is caught for each listener separately. The counts are read without flushing, as
// these calls run inside Received itself.
TEST_F(LinkBaseTest, ThrowingListenerDoesNotKeepOthersFromTheData)
{
    test::LogCapture capture(0);
    const auto link = MakeLink(Settings());
    const auto other = std::make_shared<RecordingListener>();
    link->AddListener(listener);
    link->AddListener(listener);
    link->AddListener(std::make_shared<Throwing>());
    link->AddListener(other);
    link->Received(L"COM3", 5, nullptr, nullptr, nullptr);
    EXPECT_EQ(listener->ReceivedCount(), 1) << "added twice, held once";
    EXPECT_EQ(other->ReceivedCount(), 1);
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"QDPConnection:Received error=boom"});
}

// Takes itself off the link from within its own callback. It holds the link weakly, because the
// link holds its listeners and two strong references would keep both alive.
class LeavingListener : public RecordingListener {
public:
    explicit LeavingListener(std::weak_ptr<QDPConnection> link) : link(std::move(link)) {}
    using RecordingListener::Received;
    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        RecordingListener::Received(source, node, configurations, commands, samples);
        if (const auto held = link.lock()) {
            // The callback is const but removal needs a non-const pointer, hence the cast.
            // shared_from_this requires the object to be owned by a shared_ptr, as make_shared
            // provides in the test.
            held->RemoveListener(std::const_pointer_cast<StreamListener>(shared_from_this()));
        }
    }

private:
    std::weak_ptr<QDPConnection> link;
};

// The removal happens while the link is handing out data, which must neither block nor upset the
// delivery. The second call then no longer reaches the listener, so the count stays at 1.
TEST_F(LinkBaseTest, ListenerMayRemoveItselfWhileCalled)
{
    const auto link = MakeLink(Settings());
    const auto leaving = std::make_shared<LeavingListener>(link);
    link->AddListener(leaving);
    link->Received(L"COM3", 5, nullptr, nullptr, nullptr);
    link->Received(L"COM3", 5, nullptr, nullptr, nullptr);
    EXPECT_EQ(leaving->ReceivedCount(), 1);
}

// A message that races the user's stop must not give the link an endpoint
// that holds it: the link would never close.
TEST_F(LinkBaseTest, AWriteAfterTheUsersStopKeepsNoEndpoint)
{
    ConnectionSettings settings = Settings();
    // Makes the message to node 5 go through an endpoint. A short one would otherwise be sent
    // directly, and the test would prove nothing.
    settings.reliableUnrouted = true;
    std::weak_ptr<QDPConnection> gone;
    {
        const auto link = MakeLink(settings);
        gone = link;
        link->Disconnect(false, false);
        link->WriteServiceRequest(ServiceRequest(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {}), 5);
    }
    // The last strong reference of the test ended with the block above, so the link can be alive
    // here only if something else, such as an endpoint, still holds it.
    EXPECT_TRUE(gone.expired());
}

}  // namespace
}  // namespace tavorin
