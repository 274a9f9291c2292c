// The test link: request ids, recorded writes and the payload handler.
#include "support/FakeLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "data/ServiceResponseEcho.h"
#include "headers/WireBytes.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::FakeLink;
using test::hex;

// Ids wrap after 255 writes, and a reused id replaces the request stored under it.
TEST(FakeLink, RequestIdsRunFromOneTo254ThenZero)
{
    const auto link = FakeLink::Create();
    const ServiceRequest echo(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {});
    // Passes 0 to 253 take ids 1 to 254 and pass 254 takes id 0, so the next request gets id 1
    // again.
    for (int i = 0; i < 255; ++i) {
        link->WriteServiceRequest(echo, 7);
    }
    const ServiceRequest version(SERVICE_DEVICE, 3, SERVICE_VERSION_0, {0xAA});
    link->WriteServiceRequest(version, 7);
    const auto writes = link->Writes();
    // Fatal on purpose, since the checks below index up to 255.
    ASSERT_EQ(writes.size(), 256u);
    EXPECT_EQ(writes[0].requestID, 1u);
    EXPECT_EQ(writes[253].requestID, 254u);
    EXPECT_EQ(writes[254].requestID, 0u);
    EXPECT_EQ(writes[255].requestID, 1u);
    // Id 1 first belonged to an echo; the lookup now yields the later device request, while id 0
    // still yields its echo.
    EXPECT_EQ(link->GetServiceRequest(1), std::make_pair(SERVICE_DEVICE, std::uint8_t{3}));
    EXPECT_EQ(link->GetServiceRequest(0), std::make_pair(SERVICE_GENERAL, std::uint8_t{0}));
    // Caught by hand because the message is compared too; FAIL() leaves the test if nothing is
    // thrown.
    try {
        link->GetServiceRequest(255);
        FAIL() << "id 255 was found";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "QDPConnection: ServiceRequestID not found");
    }
    // Addressing from source 0 to the node, then the version-0 service header.
    EXPECT_EQ(writes[255].wire, hex("02 00 00 07 00 00 01 10 1B 01 AA"));
    EXPECT_EQ(writes[255].node, 7u);
    ASSERT_TRUE(writes[255].request);
    EXPECT_EQ(writes[255].request->GetPayload(), Bytes{0xAA});
}

TEST(FakeLink, WritesAreStampedByItsClockAndAnsweredByTheScript)
{
    const auto link = FakeLink::Create();
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::seconds(5);
    // The clock reads `now` by reference, so advancing that variable moves the stamps of later
    // writes.
    link->SetClock([&now] { return now; });
    // Two results for three writes: the third write, past the script's end, still succeeds.
    link->ScriptResults({false, true});
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(0, 0x1234, false, 0);
    (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    // A write scripted to fail is still recorded, with its node, wire bytes and a false result.
    EXPECT_FALSE(link->WriteMessage(headers, {0x03, 0xC1, 0x00}));
    now += std::chrono::milliseconds(10);
    EXPECT_TRUE(link->WriteMessage(nullptr, {}));
    EXPECT_TRUE(link->WriteMessage(headers, {}));
    const auto writes = link->Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].time.time_since_epoch(), std::chrono::seconds(5));
    EXPECT_EQ(writes[1].time - writes[0].time, std::chrono::milliseconds(10));
    EXPECT_EQ(writes[0].node, 0x1234u);
    EXPECT_EQ(writes[0].wire, hex("02 00 12 34 00 00 06 03 C1 00"));
    EXPECT_FALSE(writes[0].result);
    // Without headers there is no destination to read: the node is recorded as 0xFFFF and the wire
    // holds the payload alone, here nothing.
    EXPECT_EQ(writes[1].node, 0xFFFFu);
    EXPECT_TRUE(writes[1].wire.empty());
    EXPECT_TRUE(writes[2].result);
}

TEST(FakeLink, TheWriteWatcherSeesEveryLaterWriteInOrderUntilCleared)
{
    const auto link = FakeLink::Create();
    // Written before a watcher is set, so it is recorded but not seen; the same goes for the write
    // after clearing.
    link->WriteMessage(nullptr, {0x01});
    std::vector<Bytes> seen;
    link->SetWriteWatcher([&seen](const FakeLink::Write& write) { seen.push_back(write.wire); });
    link->WriteMessage(nullptr, {0x02});
    link->WriteMessage(nullptr, {0x03});
    link->SetWriteWatcher(nullptr);
    link->WriteMessage(nullptr, {0x04});
    EXPECT_EQ(seen, (std::vector<Bytes>{{0x02}, {0x03}}));
    EXPECT_EQ(link->Writes().size(), 4u);
}

TEST(FakeLink, PayloadHandlerRunsTheWalkAndHandsTheDataOn)
{
    const auto link = FakeLink::Create();
    // The bytes at either end lie outside the parsed range 1 to 11. Addressing takes bytes 1 to 6
    // and the data protocol byte 7, so the data start at 8 and end before 11.
    const Bytes frame = hex("00 02 00 12 34 00 05 06 03 C1 00 FF");
    EXPECT_TRUE(link->ParseFastMAC4(frame, 1, 11));
    const auto payloads = link->Payloads();
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].start, 8u);
    EXPECT_EQ(payloads[0].end, 11u);
    ASSERT_TRUE(payloads[0].headers);
    EXPECT_EQ(payloads[0].headers->size(), 2u);
}

TEST(FakeLink, PayloadHandlerDropsMessagesWithoutAddressingOrFromNowhereToAll)
{
    const auto link = FakeLink::Create();
    // The range opens with the data protocol byte, so no addressing header is found.
    EXPECT_FALSE(link->ParseFastMAC4(hex("06 03 C1 00"), 0, 4));
    {
        test::LogCapture log(2);
        // Source 0 with destination FFFF is refused and logged once; the capture's scope covers
        // only this parse.
        EXPECT_FALSE(link->ParseFastMAC4(hex("02 00 FF FF 00 00 06 03 C1 00"), 0, 10));
        EXPECT_EQ(test::countStartingWith(log.Texts(), "srcID=0. destID=broadcast"), 1u);
    }
    // Neither dropped message leaves a payload record, unlike a reprogramming reply, which also
    // returns false but is recorded.
    EXPECT_TRUE(link->Payloads().empty());
}

TEST(FakeLink, ServiceReplyIsDeliveredAndItsFrameHandedOn)
{
    const auto link = FakeLink::Create();
    // The link's first request gets id 1, so it is on record before the reply is parsed.
    link->WriteServiceRequest(ServiceRequest(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {}), 7);
    EXPECT_TRUE(link->ParseFastMAC4(hex("02 00 00 00 00 07 01 10 41 00 01 00 00 01 00"), 0, 15));
    const auto deliveries = link->Deliveries();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ServiceResponseEcho>(deliveries[0].response));
    const auto payloads = link->Payloads();
    ASSERT_EQ(payloads.size(), 1u);
    // The frame is 15 bytes long, so start 15 means the headers used it up and no data remain; the
    // parse still returns true.
    EXPECT_EQ(payloads[0].start, 15u);
}

TEST(FakeLink, ReprogrammingReplyIsDeliveredAndItsFrameCountsAsNoData)
{
    const auto link = FakeLink::Create();
    // No request was written beforehand, yet the reply is delivered; false here only says that the
    // frame carried no data.
    EXPECT_FALSE(link->ParseFastMAC4(hex("02 00 00 00 00 07 01 11 21 01"), 0, 10));
    EXPECT_EQ(link->Deliveries().size(), 1u);
    ASSERT_EQ(link->Payloads().size(), 1u);
}

TEST(FakeLink, RecordsAbortsAndListeners)
{
    const auto link = FakeLink::Create(L"/dev/ttyUSB0");
    EXPECT_EQ(link->GetName(), L"/dev/ttyUSB0");
    link->AbortTransmission(9);
    EXPECT_EQ(link->Aborted(), std::vector<unsigned>{9});
    const auto listener = std::make_shared<StreamListener>();
    link->AddListener(listener);
    EXPECT_EQ(link->Listeners().size(), 1u);
    // A fresh link has neither a transformer nor a transport handler, so code using it must cope
    // with both being null.
    EXPECT_FALSE(link->GetTransformer());
    EXPECT_FALSE(link->getTransportHandler(AddressingProtocolHeader(0, 1, false, 0)));
}

}  // namespace
}  // namespace tavorin
