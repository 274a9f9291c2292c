// The registry of links: creation by kind, updates in place, listeners for
// one port or all, responses without a link, removal and the close wait,
// and the answers for unknown ports.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "io/headers/RRPHeader.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::RecordingListener;
using test::ScriptedVariant;

// Works on the static registry of ConnectionHandler with scripted links, which note the calls they
// receive instead of opening a port.
class RegistryTest : public test::LinkTest {
protected:
    ConnectionSettings Serial(const std::wstring& name) { return Settings(name); }

    // Forwarded synchronously, so a listener the link holds has counted it
    // when this returns.
    static void Touch(const std::shared_ptr<ScriptedVariant>& link)
    {
        link->ProgressUpdate(link->GetName(), 0, PROGRESS_DOWNLOAD, 1, L"");
    }

    // Adds a serial link through the registry and then finds the object in the factory's list. The
    // result is a further owner of the link, which matters to tests that wait for its destruction.
    std::shared_ptr<ScriptedVariant> Add(const std::wstring& name)
    {
        ConnectionSettings settings = Serial(name);
        EXPECT_TRUE(ConnectionHandler::AddConnection(settings));
        for (const auto& link : serial.Made()) {
            // The factory's list still contains links that were removed. After a removal and a
            // second Add of the same name, the check for a user stop skips the old link, so the
            // new one is returned.
            if (link->GetName() == name && !link->IsStoppedByUser()) {
                return link;
            }
        }
        ADD_FAILURE() << "no link made";
        return nullptr;
    }

    test::ScriptedVariantFactory serial{CONNECTION_SERIAL, Environment()};
    test::ScriptedVariantFactory ethernet{CONNECTION_ETHERNET, Environment()};
};

// An unknown kind leads to one log line and the answer false, and the name must not be left behind
// in the registry.
TEST_F(RegistryTest, UnknownKindIsRefused)
{
    ConnectionSettings settings(L"COM4", CONNECTION_UNKNOWN);
    test::LogCapture capture(0);
    const bool added = ConnectionHandler::AddConnection(settings);
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"Unknown or unsupported ConnectionType"});
    EXPECT_FALSE(added);
    EXPECT_FALSE(ConnectionHandler::FindConnection(L"COM4"));
}

// The name alone decides. A second AddConnection for it hands the settings to the present link,
// even when they ask for an ethernet link, and no factory is called.
TEST_F(RegistryTest, ExistingNameIsUpdatedNeverReplacedWhateverTheKind)
{
    const auto link = Add(L"COM4");
    // Scripting first false and then true shows that AddConnection returns the link's own answer
    // and not a fixed one.
    link->ScriptUpdateResult(false);
    ConnectionSettings again = Serial(L"COM4");
    EXPECT_FALSE(ConnectionHandler::AddConnection(again)) << "the link's own answer";
    ConnectionSettings otherKind(L"COM4", CONNECTION_ETHERNET);
    link->ScriptUpdateResult(true);
    EXPECT_TRUE(ConnectionHandler::AddConnection(otherKind));
    EXPECT_EQ(serial.Made().size(), 1u);
    EXPECT_TRUE(ethernet.Made().empty());
    // Both later calls arrived as updates; the settings used for creation do not count as one.
    EXPECT_EQ(link->CountOf(ScriptedVariant::Op::UpdateSettings), 2u);
}

// A listener added before its port exists waits in the registry and moves into the first link of
// that name. It is then no longer waiting, so a second link made after the removal starts without
// it, and the count stays at 1.
TEST_F(RegistryTest, WaitingListenerGoesToTheFirstLinkOfItsNameOnly)
{
    const auto listener = std::make_shared<RecordingListener>();
    ConnectionHandler::AddListener(L"P", listener);
    const auto first = Add(L"P");
    Touch(first);
    EXPECT_EQ(listener->Progress(), 1);

    EXPECT_TRUE(ConnectionHandler::RemoveConnection(L"P"));
    const auto second = Add(L"P");
    Touch(second);
    EXPECT_EQ(listener->Progress(), 1);
}

// On port P one of two waiting listeners is taken away, and the other must still reach the link.
// On port Q the only one goes, so the link made afterwards must find nobody waiting.
TEST_F(RegistryTest, RemovingTheLastWaitingListenerDropsThePortsEntry)
{
    const auto staying = std::make_shared<RecordingListener>();
    const auto leaving = std::make_shared<RecordingListener>();
    ConnectionHandler::AddListener(L"P", staying);
    ConnectionHandler::AddListener(L"P", leaving);
    ConnectionHandler::RemoveListener(L"P", leaving);
    const auto link = Add(L"P");
    Touch(link);
    EXPECT_EQ(staying->Progress(), 1);
    EXPECT_EQ(leaving->Progress(), 0);

    ConnectionHandler::AddListener(L"Q", leaving);
    ConnectionHandler::RemoveListener(L"Q", leaving);
    Touch(Add(L"Q"));
    EXPECT_EQ(leaving->Progress(), 0);
}

// The empty name stands for all ports. Such a listener goes into the links that exist, A and B,
// and also into C, which is made later, so one touch of each link counts 3.
TEST_F(RegistryTest, ListenerForAllPortsIsHeldByEveryLinkAndHearsProgressOnce)
{
    const auto a = Add(L"A");
    const auto b = Add(L"B");
    const auto listener = std::make_shared<RecordingListener>();
    ConnectionHandler::AddListener(L"", listener);
    const auto c = Add(L"C");
    for (const auto& link : {a, b, c}) {
        Touch(link);
    }
    EXPECT_EQ(listener->Progress(), 3);
    // Progress reported through the registry reaches the listener once, although three links hold
    // it: the count goes from 3 to 4.
    ConnectionHandler::ProgressUpdate(L"A", 5, PROGRESS_UPLOAD, 50, L"half");
    EXPECT_EQ(listener->Progress(), 4);
    ConnectionHandler::RemoveListener(L"", listener);
    // A touch through the link itself shows that the removal also reached the links and not just
    // the registry's own list.
    Touch(a);
    EXPECT_EQ(listener->Progress(), 4);
}

// Throws on every response, to show that one failing listener does not keep the response from the
// others.
class ThrowingResponses : public StreamListener {
public:
    void ReceivedServiceResponse(const std::wstring&, unsigned, const std::shared_ptr<ServiceResponse>&) const override
    {
        throw std::runtime_error("boom");
    }
};

struct ResponseCase {
    const char* name;
    const wchar_t* port;
    bool throwing;
    // The complete log output expected; an empty list means that nothing may be logged.
    std::vector<std::string> lines;
};

class ResponseWithoutLinkTest : public RegistryTest, public ::testing::WithParamInterface<ResponseCase> {};

// A response for a port without a link still goes to the listeners for all ports. The port name
// affects only the log: "rrpPort" is accepted silently, while "COM9" is reported as unknown and
// delivered all the same.
TEST_P(ResponseWithoutLinkTest, ReachesEveryListenerForAllPorts)
{
    const auto first = std::make_shared<RecordingListener>();
    const auto second = std::make_shared<RecordingListener>();
    const test::RegisteredListener registeredFirst(L"", first);
    const test::RegisteredListener registeredSecond(L"", second);
    // The third listener is always registered, as a throwing or a silent one, so the cases differ
    // only in the exception.
    const test::RegisteredListener third(L"", GetParam().throwing ? std::make_shared<ThrowingResponses>()
                                                                  : std::make_shared<StreamListener>());
    test::LogCapture capture(0);
    ConnectionHandler::ReceivedServiceResponse(GetParam().port, 5,
                                               std::make_shared<ServiceResponse>(SERVICE_GENERAL, 0));
    EXPECT_EQ(capture.Texts(), GetParam().lines);
    for (const auto& listener : {first, second}) {
        // Exactly one delivery with the port's name is expected, also when the third listener
        // throws.
        EXPECT_EQ(listener->Responses(), std::vector<std::wstring>{GetParam().port});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, ResponseWithoutLinkTest,
    ::testing::Values(ResponseCase{"updater", L"rrpPort", false, {}},
                      ResponseCase{"unknown", L"COM9", false, {"ReceivedServiceResponse: unknown port=COM9"}},
                      ResponseCase{"throwing", L"rrpPort", true, {"ConnectionHandler:ServiceResponse error=boom"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With a link present the response is queued for its listeners instead of being delivered within
// the call, so the queue has to be flushed before the result is read. The null response is enough,
// as only the port name is checked.
TEST_F(RegistryTest, ResponseForALinkGoesToItsListenersOnTheListenThread)
{
    const auto link = Add(L"COM4");
    const auto listener = std::make_shared<RecordingListener>();
    link->AddListener(listener);
    ConnectionHandler::ReceivedServiceResponse(L"COM4", 5, nullptr);
    FlushListeners();
    EXPECT_EQ(listener->Responses(), std::vector<std::wstring>{L"COM4"});
}

// The answer is true because the name is absent afterwards either way.
TEST_F(RegistryTest, RemovingAnUnknownNameSaysNothing)
{
    test::LogCapture capture(2);
    EXPECT_TRUE(ConnectionHandler::RemoveConnection(L"nothing"));
    EXPECT_TRUE(capture.Texts().empty());
}

// RemoveAll empties the registry at once and then waits for the links to be destroyed. While the
// test still owns one, the 20 ms run out and the answer is false, yet the name is already gone and
// the link has been told to disconnect. Once that owner lets go, even a wait of 0 ms succeeds.
TEST_F(RegistryTest, RemoveAllWaitsForLinksHeldElsewhere)
{
    EXPECT_TRUE(ConnectionHandler::RemoveAll(0ms)) << "nothing to wait for";
    auto held = Add(L"COM4");
    {
        test::LogCapture capture(-2);
        EXPECT_FALSE(ConnectionHandler::RemoveAll(20ms));
        EXPECT_EQ(capture.Texts(), std::vector<std::string>{"Disconnect destruct wait timeout"});
    }
    EXPECT_FALSE(ConnectionHandler::FindConnection(L"COM4"));
    EXPECT_EQ(held->Calls().back().op, ScriptedVariant::Op::Disconnect);
    held.reset();
    EXPECT_TRUE(ConnectionHandler::RemoveAll(0ms));
}

// Time moves only through Advance. Removal at 40 ms schedules the disconnect for 40 + 50 = 90 ms,
// so there is none at 89 ms and exactly one at 90 ms. The connection attempt pending since Add is
// replaced and never runs.
TEST_F(RegistryTest, RemovedLinkDisconnectsFiftyMillisecondsLaterReporting)
{
    const auto link = Add(L"COM4");
    const auto listener = std::make_shared<RecordingListener>();
    link->AddListener(listener);
    timers->Advance(40ms);
    EXPECT_TRUE(ConnectionHandler::RemoveConnection(L"COM4"));
    EXPECT_FALSE(ConnectionHandler::FindConnection(L"COM4"));
    timers->Advance(49ms);
    EXPECT_EQ(link->CountOf(ScriptedVariant::Op::Disconnect), 0u);
    timers->Advance(1ms);
    EXPECT_EQ(link->CountOf(ScriptedVariant::Op::Disconnect), 1u);
    EXPECT_EQ(link->CountOf(ScriptedVariant::Op::Connect), 0u) << "the first attempt was replaced";
    // The status reaches the listener through the queue, so it has to be flushed before the single
    // "stopped" entry can be read.
    FlushListeners();
    EXPECT_EQ(listener->Statuses(), (std::vector<RecordingListener::Status>{{false, L"stopped"}}));
}

struct UnknownPortCase {
    const char* name;
    // True when the answer is the one for a missing link.
    std::function<bool()> call;
    std::string line;
};

// One body serves all operations; each case reduces its own kind of answer to a bool.
class UnknownPortTest : public RegistryTest, public ::testing::WithParamInterface<UnknownPortCase> {};

TEST_P(UnknownPortTest, AnswersNothingAndSaysSo)
{
    test::LogCapture capture(0);
    EXPECT_TRUE(GetParam().call());
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{GetParam().line});
}

// A namespace-scope constant, so the lambdas of the cases can use it without a capture.
const std::wstring kNoPort = L"NOPE";

// The lambdas turn the answer for a missing link into true: a refused write is negated and a
// pointer is compared with null. The log line names the operation and the port, which tells a
// caller's log which call found no link.
INSTANTIATE_TEST_SUITE_P(
    Operations, UnknownPortTest,
    ::testing::Values(
        UnknownPortCase{"config", [] { return !ConnectionHandler::WriteConfig(kNoPort, TavorinConfig(), 5); },
                        "WriteConfig: unavailable port=NOPE"},
        UnknownPortCase{"command", [] { return !ConnectionHandler::WriteCommand(kNoPort, TavorinCommands(), 5); },
                        "WriteCommand: unavailable port=NOPE"},
        UnknownPortCase{"service",
                        [] {
                            return !ConnectionHandler::WriteServiceRequest(
                                kNoPort, ServiceRequest(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {}), 5);
                        },
                        "WriteServiceRequest: unavailable port=NOPE"},
        UnknownPortCase{"reprogramming",
                        [] {
                            return !ConnectionHandler::WriteRRP(
                                kNoPort, RemoteReprogrammingProtocolHeader(ReprogrammingProtocolType(1), 0), {}, 5);
                        },
                        "WriteRRP: unavailable port=NOPE"},
        UnknownPortCase{"abort",
                        [] {
                            // Returns nothing, so only the log line can show the outcome, and the
                            // case reports true by itself.
                            ConnectionHandler::AbortTransmission(kNoPort, 5);
                            return true;
                        },
                        "AbortTransmission: unavailable port=NOPE"},
        UnknownPortCase{"transformer", [] { return ConnectionHandler::getTransformer(kNoPort) == nullptr; },
                        "getTransformer: unavailable port=NOPE"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the operations above, asking for settings is answered without a log line. The texts of
// the two objects are compared to establish that they are the defaults.
TEST_F(RegistryTest, SettingsOfAnUnknownPortAreTheDefaults)
{
    test::LogCapture capture(0);
    EXPECT_EQ(ConnectionHandler::GetSettings(kNoPort).ToString(), ConnectionSettings().ToString());
    EXPECT_TRUE(capture.Texts().empty());
}

// The counterpart of the cases for unknown ports: with a link present the same calls reach it. The
// transformer must be the link's own object, while the settings are compared by their text.
TEST_F(RegistryTest, SendsReachThePresentLink)
{
    const auto link = Add(L"COM4");
    EXPECT_TRUE(ConnectionHandler::WriteServiceRequest(L"COM4", ServiceRequest(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {}), 0xFFFF));
    EXPECT_EQ(link->Written().size(), 1u);
    EXPECT_EQ(ConnectionHandler::getTransformer(L"COM4"), link->GetTransformer());
    EXPECT_EQ(ConnectionHandler::GetSettings(L"COM4").ToString(), link->GetSettings().ToString());
}

}  // namespace
}  // namespace tavorin
