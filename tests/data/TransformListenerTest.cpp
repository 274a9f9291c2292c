// The transformer's listener: what it stores of received items and what it
// passes on to the node validator.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/TransformListener.h"
#include "data/config/GlobalSamplingConfig.h"
#include "support/LogCapture.h"
#include "tests/data/ScriptedNodes.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin::test {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kGateway = 0x0001;

// Builds a new configuration that holds a single global sampling record, so a test can tell by
// freq which of several configurations was stored last.
std::shared_ptr<TavorinConfig> globalConfig(unsigned freq)
{
    auto config = std::make_shared<TavorinConfig>();
    config->AddConfig(globalRecord(freq));
    return config;
}

// A directory listing with one file of size 100, a value that differs from the 0 found for a file
// that is not listed.
std::shared_ptr<FlashListExResponse> listing(const std::wstring& name)
{
    auto response = std::make_shared<FlashListExResponse>(L"FlashListExResponse");
    response->flashFile.emplace_back(name, 100);
    return response;
}

using TransformListenerTest = ScriptedNodesTest;

TEST_F(TransformListenerTest, ConfigurationsMergeInOrderAndValidationStartsOnce)
{
    StartAfterBroadcast();
    // Both configurations arrive in one call and differ in freq alone. The stored 250 shows that
    // they are merged in order and that the later one wins.
    Receive(kNode, {*globalConfig(100), *globalConfig(250)});
    EXPECT_EQ(transformer->getLastConfig(kNode).GetGlobalSamplingConfig().freq, 250);
    // Each configuration answers the pending request, and the next asks again
    // for the kinds still missing; the node's state kinds start once.
    EXPECT_EQ(link->WhatTo(kNode), (std::vector<std::wstring>{L"config", L"config", L"service v1 1/3", L"service v1 1/2",
                                                              L"ServiceSetRTCRequest", L"LoggingStateRequest",
                                                              L"FlashStatusRequest"}));
}

// When the gateway's slot count goes from 40 to 20, the radio configurations kept for the other
// nodes are dropped and asked for again. The gateway's own stays, as it has just been received.
TEST_F(TransformListenerTest, GatewaySlotChangeRefetchesEveryNodesRadio)
{
    StartAfterBroadcast();
    transformer->setServiceInfo(kGateway, versionResponse(4));
    Receive(kGateway, {*radioConfig(40)});
    Receive(2, {*timedConfig()});
    Receive(3, {*timedConfig()});
    Advance(30000);
    {
        LogCapture log(0);
        Receive(kGateway, {*radioConfig(20)});
        const auto lines = log.Texts();
        EXPECT_EQ(countOf(lines, "Clearing RadioConfig, addrID=2"), 1u);
        EXPECT_EQ(countOf(lines, "Clearing RadioConfig, addrID=3"), 1u);
        EXPECT_EQ(countOf(lines, "Clearing RadioConfig, addrID=1"), 0u) << "not the gateway";
    }
    // Counted after the change, so that only requests caused by it add to the number. The two
    // steps below pin the moment: nothing after 3165, exactly one request after 3166.
    const auto before = RequestsTo(2).size();
    Advance(3165);
    EXPECT_EQ(RequestsTo(2).size(), before);
    Advance(1);
    ASSERT_EQ(RequestsTo(2).size(), before + 1);
    EXPECT_EQ(RequestsTo(2).back().bytes, bytesOf(L"02 8A"));

    // Receiving the same slot count again must clear nothing, otherwise each repeated gateway
    // configuration would start another round of requests.
    LogCapture log(0);
    Receive(kGateway, {*radioConfig(20)});
    EXPECT_EQ(countOf(log.Texts(), "Clearing RadioConfig, addrID=2"), 0u) << "the same slot count";
}

TEST_F(TransformListenerTest, SendingRadioAlsoClearsGlobalSamplingOfNodes)
{
    StartAfterBroadcast();
    transformer->setServiceInfo(kGateway, versionResponse(4));
    auto sent = timedConfig();
    // The same configuration is sent to an ordinary node and to the gateway. The radio record is
    // cleared once for both, but the global sampling record twice for the node and once for the
    // gateway.
    for (const auto& [node, globalClears] : {std::pair<unsigned, std::size_t>{kNode, 2}, {kGateway, 1}}) {
        Receive(node, {});
        // Started after Receive, so that only the lines of SendConfig are counted.
        LogCapture log(0);
        transformer->getListener()->SendConfig(L"COM7", node, sent);
        const auto lines = log.Texts();
        EXPECT_EQ(countOf(lines, "Clearing RadioConfig, addrID=" + std::to_string(node)), 1u);
        EXPECT_EQ(countOf(lines, "Clearing GlobalSamplingConfig, addrID=" + std::to_string(node)), globalClears);
    }
}

// A start request that comes in from the node neither sets the logging state nor settles the
// request sent to it, which is why a second one goes out.
TEST_F(TransformListenerTest, OnlyResponsesChangeTheLoggingState)
{
    StartAfterBroadcast();
    transformer->sendCommand(kNode, TavorinCommands(std::make_shared<LoggingStartRequest>()));
    Receive(kNode, {}, {TavorinCommands(std::make_shared<LoggingStartRequest>())});
    EXPECT_FALSE(transformer->isLogging(kNode));
    Advance(1500);
    EXPECT_EQ(TimesOf(kNode, L"LoggingStartRequest").size(), 2u) << "a request answers nothing";

    Receive(kNode, {}, {*acknowledge<LoggingStartResponse>(true)});
    EXPECT_TRUE(transformer->isLogging(kNode));
    // A state answer can also take the state back to false, not just the response to a start
    // request.
    Receive(kNode, {}, {*loggingStateAnswer(false)});
    EXPECT_FALSE(transformer->isLogging(kNode));
    // The count is still 2 after a long wait, so the response ended the repetition.
    Advance(5000);
    EXPECT_EQ(TimesOf(kNode, L"LoggingStartRequest").size(), 2u);
}

// Only a successful format empties the stored directory; a failed one leaves the listing as it
// was. Looking up a file that is not listed does not fail but gives an item of size 0.
TEST_F(TransformListenerTest, FlashDirectoryFollowsListingsAndFormats)
{
    StartAfterBroadcast();
    Receive(kNode, {}, {*envelopeOf(listing(L"A.LOG"))});
    EXPECT_EQ(transformer->getFlashItem(kNode, L"A.LOG").filesize, 100u);
    Receive(kNode, {}, {*acknowledge<FlashFormatResponse>(false)});
    EXPECT_EQ(transformer->getFlashItem(kNode, L"A.LOG").filesize, 100u) << "a failed format";
    Receive(kNode, {}, {*acknowledge<FlashFormatResponse>(true)});
    EXPECT_EQ(transformer->getFlashItem(kNode, L"A.LOG").filesize, 0u) << "not listed any more";
}

TEST_F(TransformListenerTest, ServiceResponsesKeepIdentityTables)
{
    StartAfterBroadcast();
    const auto& listener = *transformer->getListener();
    // A plain service response carries neither version nor serial number. It makes the node known,
    // but both identity tables keep their empty values.
    listener.ReceivedServiceResponse(L"COM7", kNode, std::make_shared<ServiceResponse>(SERVICE_DEVICE, 8));
    const auto nodes = transformer->getAvailableAddrIDs();
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), kNode), nodes.end()) << "an empty configuration entry";
    EXPECT_TRUE(transformer->getServiceInfo(kNode).GetRawData().empty());
    EXPECT_EQ(transformer->getSerialInfo(kNode).serialNr, 0u);

    Receive(kNode, {});
    listener.ReceivedServiceResponse(L"COM7", kNode, std::make_shared<ServiceResponseGetVersion>(versionResponse(11)));
    listener.ReceivedServiceResponse(L"COM7", kNode,
                                     std::make_shared<ServiceResponseGetSerialNr>(serialResponse(0x5A5A0201)));
    // A null response is accepted, and the checks below show that it leaves the stored version and
    // serial number alone.
    listener.ReceivedServiceResponse(L"COM7", kNode, nullptr);
    EXPECT_EQ(transformer->getServiceInfo(kNode).hardwareID, 11u);
    EXPECT_EQ(transformer->getSerialInfo(kNode).serialNr, 0x5A5A0201u);
    // A wait this long would bring repeated requests if the answers had not reached the validator;
    // each request must still have gone out only once.
    Advance(60000);
    EXPECT_EQ(TimesOf(kNode, L"service v1 1/3").size(), 1u) << "the validator took the answer";
    EXPECT_EQ(TimesOf(kNode, L"service v1 1/2").size(), 1u);
}

}  // namespace
}  // namespace tavorin::test
