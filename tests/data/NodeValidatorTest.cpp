// The node validator's polling of all nodes, its configuration and
// capability requests, on the manual clock with scripted nodes.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/LogCapture.h"
#include "tests/data/ScriptedNodes.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin::test {
namespace {

using namespace std::chrono_literals;

const std::wstring kAllKinds = L"05 BB FF FF 7E";

// Lines of the configuration checks alone, not of the node state kinds.
std::size_t countConfigLines(LogCapture& log, const std::string& text)
{
    std::size_t count = 0;
    for (const std::string& line : log.Lines()) {
        LogLine parsed;
        // The parse comes first, since the fields of parsed mean something just when it succeeds.
        // The file name is compared because the checks of the node state log the same texts, such
        // as "retries exceeded", from elsewhere. The bool adds 0 or 1 to the count.
        count += ParseLogLine(line, parsed) && parsed.file == "data/NodeValidator.cpp" && parsed.text == text;
    }
    return count;
}

std::vector<milliseconds> timesOf(const std::vector<Sent>& sent)
{
    std::vector<milliseconds> times;
    for (const Sent& entry : sent) {
        times.push_back(entry.time);
    }
    return times;
}

// Records of kinds 0-4.
std::shared_ptr<TavorinConfig> firstKinds()
{
    auto config = timedConfig();
    config->AddConfig(std::make_shared<AccelConfig>());
    config->AddConfig(std::make_shared<CompassConfig>());
    auto triple = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    triple->descriptors.push_back(std::make_shared<TripleAxisConfig>(0, 1, 0));
    config->AddConfig(triple);
    return config;
}

// The link records configuration and capability requests alike as "config", so the frame is parsed
// again to tell them apart: a capability request is the one that carries request data. Other kinds
// of writes are ruled out before their bytes reach the parser.
bool isCapabilityRequest(const Sent& sent)
{
    return sent.what == L"config" && !TavorinConfig(sent.bytes, 5).GetRequestData().empty();
}

// Builds the node's answer for a single axis, either as its configuration or as its capability.
// Both forms carry the same arguments (2, 1, 0), so the capability answers the very request that
// the configuration gave rise to.
std::shared_ptr<TavorinConfig> singleAxisConfig(AxisConfigDescriptorType type)
{
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    if (type == AXIS_CONFIGURATION) {
        record->descriptors.push_back(std::make_shared<SingleAxisConfig>(2, 1, 0));
    } else {
        record->descriptors.push_back(std::make_shared<SingleAxisCapability>(2, 1, 0));
    }
    auto config = std::make_shared<TavorinConfig>();
    config->AddConfig(record);
    return config;
}

using NodeValidatorBroadcast = ScriptedNodesTest;

TEST_F(NodeValidatorBroadcast, SilentLinkGetsFiveRequestsToAllNodes)
{
    LogCapture log(1);
    Start();
    // Far beyond the last request at 2000 ms, so a sixth one would show up in the count.
    Advance(10000);
    const auto sent = link->SentAll();
    ASSERT_EQ(sent.size(), 5u);
    for (std::size_t index = 0; index < sent.size(); ++index) {
        EXPECT_EQ(sent[index].node, kAll);
        // The requests go out at 0, 500, 1000, 1500 and 2000 ms.
        EXPECT_EQ(sent[index].time, milliseconds(500 * index));
        EXPECT_EQ(sent[index].bytes, bytesOf(kAllKinds));
    }
    EXPECT_EQ(countOf(log.Texts(), "start BroadcastTimer=500 on \"COM7\""), 5u);
    // No timer may be left behind once the polling has ended.
    EXPECT_EQ(timers->PendingCount(), 0u);
}

TEST_F(NodeValidatorBroadcast, FirstConfigurationEndsThePollingAtOnce)
{
    Start();
    // Stops between the third request at 1000 ms and the fourth, which would be due at 1500 ms and
    // must not appear after the reception.
    Advance(1200);
    Receive(kNode, {*timedConfig()});
    Advance(5000);
    EXPECT_EQ(TimesOf(kAll, L"config"), (std::vector<milliseconds>{0ms, 500ms, 1000ms}));
    const auto toNode = link->SentTo(kNode);
    ASSERT_FALSE(toNode.empty());
    EXPECT_EQ(toNode.front().time, 1200ms) << "the node's own checks start at once";
}

TEST_F(NodeValidatorBroadcast, ConfigurationSentMeanwhileIsWrittenWhenThePollingEnds)
{
    Start();
    TavorinConfig change;
    change.AddConfig(globalRecord(100));
    // While the polling runs, true means that the configuration was accepted and is held; nothing
    // has been written yet.
    EXPECT_TRUE(validator().sendConfig(kNode, change));
    // The fifth request goes out at 2000 ms and has a wait of 500 ms, so the polling ends at 2500
    // ms. One millisecond earlier nothing may have reached the node.
    Advance(2499);
    EXPECT_TRUE(link->SentTo(kNode).empty());
    Advance(1);
    ASSERT_EQ(link->SentTo(kNode).size(), 1u);
    EXPECT_EQ(link->SentTo(kNode).front().bytes, change.GetBytes());

    // Makes the next write fail. After the polling sendConfig writes directly, so this result
    // comes back to the caller, and the call after it succeeds again.
    link->FailNext({false});
    EXPECT_FALSE(validator().sendConfig(kNode, change)) << "after the polling: the link's result";
    EXPECT_TRUE(validator().sendConfig(kNode, change));
}

TEST_F(NodeValidatorBroadcast, StopDropsHeldConfigurations)
{
    Start();
    TavorinConfig change;
    change.AddConfig(globalRecord(100));
    EXPECT_TRUE(validator().sendConfig(kNode, change));
    validator().Stop();
    // A stopped validator refuses a configuration at once instead of holding it for a polling that
    // will not end.
    EXPECT_FALSE(validator().sendConfig(kNode, change));
    // Runs past 2500 ms, when the held configuration would have been written.
    Advance(5000);
    EXPECT_TRUE(link->SentTo(kNode).empty());
}

// A reconnect stops the validator and binds it again: it polls all nodes,
// holds and then writes a configuration, and asks a node again, as on the
// first open.
TEST_F(NodeValidatorBroadcast, AReconnectStartsOverAsAFreshOpen)
{
    StartAfterBroadcast();
    Receive(kNode, {});
    ASSERT_EQ(RequestsTo(kNode).size(), 1u);
    validator().Stop();
    TavorinConfig change;
    change.AddConfig(globalRecord(100));
    EXPECT_FALSE(validator().sendConfig(kNode, change));

    // The clock runs on through the reconnect, so the times of the second polling are counted from
    // here.
    const milliseconds restart = timers->Now();
    Start();
    EXPECT_TRUE(validator().sendConfig(kNode, change));
    Advance(2500);
    const auto broadcasts = TimesOf(kAll, L"config");
    ASSERT_EQ(broadcasts.size(), 10u);
    // The first five entries belong to the polling of the first open and are skipped.
    EXPECT_EQ(std::vector<milliseconds>(broadcasts.begin() + 5, broadcasts.end()),
              (std::vector<milliseconds>{restart, restart + 500ms, restart + 1000ms, restart + 1500ms,
                                         restart + 2000ms}));
    const auto toNode = link->SentTo(kNode);
    ASSERT_FALSE(toNode.empty());
    EXPECT_EQ(toNode.back().bytes, change.GetBytes());
    EXPECT_EQ(toNode.back().time, restart + 2500ms);

    Receive(kNode, {});
    // One request from before the stop and one from now. If the validator had kept its old record
    // of the node, this reception would not have led to a new request.
    EXPECT_EQ(RequestsTo(kNode).size(), 2u) << "the node is asked again";
}

// Initialized with a null link, the validator logs the fact once and then answers false, both to
// isOk and to a configuration, instead of failing on the missing link.
TEST(NodeValidatorInit, WithoutLinkStaysInert)
{
    LogCapture log(0);
    auto validator = std::make_shared<NodeValidator>(L"COM9");
    validator->Init(nullptr);
    EXPECT_FALSE(validator->isOk(1));
    EXPECT_FALSE(validator->sendConfig(1, *timedConfig()));
    EXPECT_EQ(countOf(log.Texts(), "NodeValidator initialized with invalid connection port=\"COM9\""), 1u);
}

// A connect attempt that ends after the user stopped the link (it was on
// its way when the stop came) must not take the link up again: the validator
// would hold it, and its port, for good.
TEST_F(NodeValidatorBroadcast, ALinkTheUserStoppedIsNotTakenUpAgain)
{
    LogCapture log(1);
    link->Disconnect(false, false);
    // Counted after the disconnect and before Start, so an equal count later shows that the
    // validator did not keep a shared pointer to the link.
    const long holders = link.use_count();
    Start();
    Advance(10000);
    EXPECT_EQ(countOf(log.Texts(), "NodeValidator: COM7 was stopped, not initialized"), 1u);
    EXPECT_EQ(link.use_count(), holders) << "the validator holds the stopped link";
    EXPECT_TRUE(link->SentAll().empty());
    EXPECT_FALSE(validator().isOk(kNode));
}

using NodeValidatorConfig = ScriptedNodesTest;

TEST_F(NodeValidatorConfig, PartialAnswerIsCompletedAtOnce)
{
    NodeScript script;
    script.configuration = firstKinds();
    link->Script(kNode, script);
    Start();
    Advance(10);
    const auto sent = RequestsTo(kNode);
    ASSERT_FALSE(sent.empty());
    // The polling starts at 0 ms and the scripted answer arrives at 10 ms. The request for the
    // missing kinds goes out in that same millisecond, without waiting for a timer.
    EXPECT_EQ(sent.front().time, 10ms);
    // Differs from the request to all nodes, because it leaves out the kinds the node has just
    // reported.
    EXPECT_EQ(sent.front().bytes, bytesOf(L"05 83 F9 FF 7E"));
}

// The wait after each of the three requests, for one value of random. The last wait does not lead
// to another request but to giving up.
struct SilentCase {
    double random;
    std::vector<long long> waits;
};

TEST_F(NodeValidatorConfig, SilentNodeGetsThreeRequestsThenGivesUp)
{
    for (const SilentCase& c : {SilentCase{0.0, {500, 500, 500}}, SilentCase{1.0, {1000, 2000, 4000}}}) {
        SCOPED_TRACE(c.random);
        random = c.random;
        // The two passes use kNode and kNode + 10, so the second one starts with a node the
        // validator has not met.
        const unsigned node = kNode + static_cast<unsigned>(c.random * 10);
        LogCapture log(0);
        // The fixture lives through both passes, so the polling is started in the first one and
        // not repeated.
        if (c.random == 0.0) {
            StartAfterBroadcast();
        }
        const auto start = timers->Now();
        Receive(node, {});
        Advance(30000);
        std::vector<milliseconds> expected{start};
        // Leaves out the last wait, which has no request behind it. For random 1.0 the requests
        // are expected at start, start + 1000 and start + 3000 ms; the final 4000 ms end in the
        // log line checked below.
        for (std::size_t index = 0; index + 1 < c.waits.size(); ++index) {
            expected.push_back(expected.back() + milliseconds(c.waits[index]));
        }
        EXPECT_EQ(timesOf(RequestsTo(node)), expected);
        EXPECT_EQ(countConfigLines(log, "addrID=" + std::to_string(node) + " retries exceeded"), 1u);
    }
}

// The gaps before the second and the third request, in milliseconds, for one value of random.
struct GnssCase {
    double random;
    long long second;
    long long third;
};

// The receiver's answer comes 10 ms after the first request. The second request keeps its usual
// wait of 500 or 1000 ms, but the third comes after 4000 or 8000 ms, where a silent node would get
// it after 500 or 2000 ms.
TEST_F(NodeValidatorConfig, UnknownReceiverAnsweringTheFirstRequestDelaysTheThird)
{
    for (const GnssCase& c : {GnssCase{0.0, 500, 4000}, GnssCase{1.0, 1000, 8000}}) {
        SCOPED_TRACE(c.random);
        random = c.random;
        const unsigned node = kNode + static_cast<unsigned>(c.random * 10);
        if (c.random == 0.0) {
            StartAfterBroadcast();
        }
        const auto start = timers->Now();
        Receive(node, {});
        Advance(10);
        Receive(node, {*gnssConfig(255)});
        Advance(60000);
        const auto times = timesOf(RequestsTo(node));
        ASSERT_EQ(times.size(), 3u);
        EXPECT_EQ(times[1] - start, milliseconds(c.second));
        EXPECT_EQ(times[2] - times[1], milliseconds(c.third));
        EXPECT_EQ(RequestsTo(node)[1].bytes, bytesOf(kAllKinds)) << "nothing was recorded";
    }
}

// Here the same answer arrives while all nodes are being polled, before this node has had a
// request of its own. The waits must stay those of a silent node, 500 ms each, and not grow to
// 4000 ms.
TEST_F(NodeValidatorConfig, UnknownReceiverAnsweringThePollingChangesNoWait)
{
    Start();
    Advance(10);
    Receive(kNode, {*gnssConfig(255)});
    Advance(60000);
    const auto times = timesOf(RequestsTo(kNode));
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0], 10ms);
    EXPECT_EQ(times[1] - times[0], 500ms);
    EXPECT_EQ(times[2] - times[1], 500ms);
}

// The time from the clearing to the request: the delay of 3000 ms plus a short wait that depends
// on random, 166 ms at 0.0 and 332 ms at 1.0.
struct ClearCase {
    double random;
    long long after;
};

TEST_F(NodeValidatorConfig, ClearedKindIsFetchedAfterTheDelay)
{
    for (const ClearCase& c : {ClearCase{0.0, 3166}, ClearCase{1.0, 3332}}) {
        SCOPED_TRACE(c.random);
        random = c.random;
        const unsigned node = kNode + static_cast<unsigned>(c.random * 10);
        if (c.random == 0.0) {
            StartAfterBroadcast();
        }
        // Given up on: every kind counts as received.
        Receive(node, {});
        Advance(30000);
        const auto before = RequestsTo(node).size();
        const auto cleared = timers->Now();
        validator().clearSensorConfig(node, CONFIG_RADIO, 3000);
        // Stops one millisecond early, so the two checks together pin the request to the exact
        // millisecond.
        Advance(c.after - 1);
        EXPECT_EQ(RequestsTo(node).size(), before);
        Advance(1);
        const auto requests = RequestsTo(node);
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().time - cleared, milliseconds(c.after));
        // The request names the cleared kind alone; the other kinds still count as received.
        EXPECT_EQ(requests.back().bytes, bytesOf(L"02 8A"));
    }
}

TEST_F(NodeValidatorConfig, ClearingAllNodesAsksAllNodes)
{
    StartAfterBroadcast();
    for (unsigned node : {1u, 2u, 3u}) {
        Receive(node, {*timedConfig()});
    }
    Advance(30000);
    // Remembers how many requests the polling made, so that the first new one can be found by its
    // index.
    const auto before = link->SentTo(kAll).size();
    LogCapture log(0);
    validator().clearSensorConfig(99, CONFIG_RADIO, 0);
    validator().clearSensorConfig(kAll, CONFIG_RADIO, 0);
    EXPECT_EQ(countOf(log.Texts(), "Clearing RadioConfig, addrID=99"), 0u) << "a node without entries";
    // One line for each of the three known nodes. Each line shows the address that was passed in,
    // 65535, and not that of the node.
    EXPECT_EQ(countOf(log.Texts(), "Clearing RadioConfig, addrID=65535"), 3u);
    // With a delay of 0 just the short wait remains, the same 166 ms as in the 3166 ms of the test
    // above.
    Advance(166);
    const auto sent = link->SentTo(kAll);
    // Stops the test if no new request was written, because sent[before] would then lie past the
    // end.
    ASSERT_GT(sent.size(), before);
    EXPECT_EQ(sent[before].bytes, bytesOf(kAllKinds));
}

// Neither the timers that were running when the node was paused nor a new reception from it may
// lead to a write.
TEST_F(NodeValidatorConfig, PausedNodeGetsNothingMore)
{
    StartAfterBroadcast();
    Receive(kNode, {});
    const auto before = link->SentTo(kNode).size();
    validator().stopValidating(kNode);
    Advance(60000);
    Receive(kNode, {});
    EXPECT_EQ(link->SentTo(kNode).size(), before);
}

using NodeValidatorCapability = ScriptedNodesTest;

TEST_F(NodeValidatorCapability, DescriptorEnablesItsCapabilityRequest)
{
    StartAfterBroadcast();
    {
        // The extra block ends the capture before the rest of the test runs.
        LogCapture log(0);
        Receive(kNode, {*singleAxisConfig(AXIS_CONFIGURATION)});
        EXPECT_EQ(countOf(log.Texts(), "enabling capability SingleAxisConfig, addrID=" + std::to_string(kNode)), 1u);
    }
    // Reads the link again on each call, so the later checks see what has been written since.
    const auto requests = [&] {
        std::vector<Sent> found;
        for (const Sent& sent : link->SentTo(kNode)) {
            if (isCapabilityRequest(sent)) {
                found.push_back(sent);
            }
        }
        return found;
    };
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests().front().bytes, bytesOf(L"0A 83 01 08 00 06 40 04 02 01"));
    // The capability arrives 100 ms after its request. The minute that follows gives a repetition
    // ample time to show up.
    Advance(100);
    Receive(kNode, {*singleAxisConfig(AXIS_CAPABILITY)});
    Advance(60000);
    EXPECT_EQ(requests().size(), 1u) << "the answer made it valid";
}

// A request that did not go out waits as one the node did not answer: both
// capabilities are asked again until their retries run out.
TEST_F(NodeValidatorCapability, AFailedWriteIsAskedAgainAsAnUnansweredOne)
{
    // Two descriptors in one configuration give two capability requests in the same reception, one
    // that goes out and one that fails.
    StartAfterBroadcast();
    auto config = singleAxisConfig(AXIS_CONFIGURATION);
    auto other = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
    other->descriptors.push_back(std::make_shared<OtherAxisConfig>(1, 1, 0));
    config->AddConfig(other);
    // The configuration request, then the two capability requests.
    link->FailNext({true, true, false});
    Receive(kNode, {*config});
    Advance(60000);
    std::size_t capabilityRequests = 0;
    for (const Sent& sent : link->SentTo(kNode)) {
        capabilityRequests += isCapabilityRequest(sent) ? 1 : 0;
    }
    // Neither request gets an answer, so both use up their tries: 2 * 3 = 6. The failed write
    // takes one of the three tries of its request and does not add a fourth.
    EXPECT_EQ(capabilityRequests, 6u) << "three tries each";
}

}  // namespace
}  // namespace tavorin::test
