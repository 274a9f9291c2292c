// The receive walk handing service and reprogramming replies to a link.
#include "io/headers/GeneralProtocolHeader.h"

#include <gtest/gtest.h>

#include <memory>

#include "WireBytes.h"
#include "data/ServiceResponseEcho.h"
#include "io/headers/SACPHeader.h"
#include "support/FakeLink.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::FakeLink;
using test::hex;

// AP from node 7 to 0, then a version-1 echo reply (request id 5, MTU 256).
const char* const kEchoReply = "02 00 00 00 00 07 01 10 41 00 05 00 00 01 00";

// Walks the whole buffer. Without a map the headers cannot be inspected afterwards, and what
// remains to check is the position and the link's deliveries.
unsigned walk(const std::shared_ptr<FakeLink>& link, const Bytes& buffer, std::shared_ptr<HeaderMap> headers = nullptr)
{
    return GeneralProtocolHeader::parse(link, buffer, 0, static_cast<unsigned>(buffer.size()), std::move(headers));
}

TEST(WalkWithLink, DecodesAReplyByItsRequestIDsRecord)
{
    const auto link = FakeLink::Create();
    // The reply does not say how to decode its payload; the record kept under request id 5 does,
    // so it must exist before the walk. The final 01 00 is the MTU of 256.
    link->RecordServiceRequest(5, SERVICE_GENERAL, 0);
    const Bytes buffer = hex(kEchoReply);
    EXPECT_EQ(walk(link, buffer), buffer.size());
    const auto deliveries = link->Deliveries();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].node, 7u);
    const auto echo = std::dynamic_pointer_cast<ServiceResponseEcho>(deliveries[0].response);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->version, 1u);
    EXPECT_EQ(echo->mtuLength, 256u);
}

TEST(WalkWithLink, ReplyFromAnotherNodeIsDecodedByTheRecordAndDeliveredWithItsSource)
{
    const auto link = FakeLink::Create();
    link->RecordServiceRequest(5, SERVICE_GENERAL, 0);
    Bytes buffer = hex(kEchoReply);
    // Byte 5 is the low byte of the source address, so the reply now comes from node 42. The
    // record is found by request id alone.
    buffer[5] = 0x2A;
    walk(link, buffer);
    const auto deliveries = link->Deliveries();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].node, 0x2Au);
    EXPECT_TRUE(std::dynamic_pointer_cast<ServiceResponseEcho>(deliveries[0].response));
}

TEST(WalkWithLink, ReplyToAnUnrecordedRequestIsLoggedAndNotDelivered)
{
    const auto link = FakeLink::Create();
    Bytes buffer = hex(kEchoReply);
    // Byte 10 is the request id: six bytes of addressing, two of tag, then two before it. Nothing
    // is recorded under 9, and the walk still ends at the end of the buffer.
    buffer[10] = 9;
    test::LogCapture log(0);
    EXPECT_EQ(walk(link, buffer), buffer.size());
    EXPECT_TRUE(link->Deliveries().empty());
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Exception parsing ServiceProtocol (requestID=9): QDPConnection: ServiceRequestID not "
                             "found, buffer [0,15) 02000000",
                             0),
              0u)
        << texts[0];
}

TEST(WalkWithLink, UnrequestedServiceMessageIsLeftInTheMap)
{
    const auto link = FakeLink::Create();
    Bytes buffer = hex(kEchoReply);
    // This id marks a message that answers no request, so no record is looked up and the header is
    // left for the caller to read from the map.
    buffer[10] = ServiceProtocolHeader::kUnrequested;
    auto headers = std::make_shared<HeaderMap>();
    EXPECT_EQ(walk(link, buffer, headers), buffer.size());
    EXPECT_TRUE(link->Deliveries().empty());
    const auto service = ServiceProtocolHeader::getHeader(*headers);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->requestID, 255u);
    EXPECT_EQ(service->length, 7u);
}

TEST(WalkWithLink, ServiceReplyWithoutAddressingIsNotDelivered)
{
    const auto link = FakeLink::Create();
    // The request is recorded, so the absent addressing header, which would name the source node,
    // is the only thing that prevents delivery.
    link->RecordServiceRequest(5, SERVICE_GENERAL, 0);
    const Bytes buffer = hex("01 10 41 00 05 00 00 01 00");
    test::LogCapture log(1);
    EXPECT_EQ(walk(link, buffer), buffer.size());
    EXPECT_TRUE(link->Deliveries().empty());
    EXPECT_EQ(test::countStartingWith(log.Texts(), "getHeader: no addressing header available"), 1u);
}

// A reply with its expected result; success and code are not looked at when delivered is false.
struct ReprogrammingCase {
    const char* reply;
    bool delivered;
    bool success;
    int code;
};

TEST(WalkWithLink, ReprogrammingResultsAreReadFromTheByteAfterTheHeader)
{
    // After 21 the next byte is a code: 0 and 1 count as success, 2 does not. After 20 it is a
    // flag: zero is failure, any other value success, and the code stays -1. A missing result byte
    // or a firmware data header (02) delivers nothing.
    const ReprogrammingCase cases[] = {
        {"01 11 21 01", true, true, 1},  {"01 11 21 00", true, true, 0}, {"01 11 21 02", true, false, 2},
        {"01 11 20 00", true, false, -1}, {"01 11 20 05", true, true, -1}, {"01 11 21", false, false, 0},
        {"01 11 02 01", false, false, 0},
    };
    for (const auto& c : cases) {
        const auto link = FakeLink::Create();
        Bytes buffer = hex("02 00 00 00 00 07");
        const Bytes reply = hex(c.reply);
        buffer.insert(buffer.end(), reply.begin(), reply.end());
        // The walk ends at the end of the buffer whether or not something is delivered.
        EXPECT_EQ(walk(link, buffer), buffer.size()) << c.reply;
        const auto deliveries = link->Deliveries();
        ASSERT_EQ(deliveries.size(), c.delivered ? 1u : 0u) << c.reply;
        if (c.delivered) {
            EXPECT_EQ(deliveries[0].node, 7u);
            const auto result = std::dynamic_pointer_cast<RRPResponse>(deliveries[0].response);
            ASSERT_TRUE(result) << c.reply;
            EXPECT_EQ(result->success, c.success) << c.reply;
            EXPECT_EQ(result->responseCode, c.code) << c.reply;
        }
    }
}

TEST(WalkWithLink, ReprogrammingResultByteIsReadOnlyBeforeEnd)
{
    const auto link = FakeLink::Create();
    const Bytes buffer = hex("02 00 00 00 00 07 01 11 21 01");
    // The result byte is in the buffer at 9, but end is 9 too, so it is outside the range and must
    // not be used.
    EXPECT_EQ(GeneralProtocolHeader::parse(link, buffer, 0, 9, nullptr), 9u);
    EXPECT_TRUE(link->Deliveries().empty());
}

TEST(WalkWithLink, TransportHeaderIsStoredAndEndsTheWalk)
{
    const auto link = FakeLink::Create();
    // The first data byte, 06, would be a QDP tag. The map without QDP below shows that the walk
    // took it as transport data; the length is 2 + 3.
    const Bytes buffer = hex("02 00 00 00 00 07 04 00 03 06 05 01");
    auto headers = std::make_shared<HeaderMap>();
    EXPECT_EQ(walk(link, buffer, headers), buffer.size());
    ASSERT_EQ(headers->count(RTFP), 1u);
    EXPECT_EQ(headers->at(RTFP)->length, 5u);
    EXPECT_EQ(headers->count(QDP), 0u);
    EXPECT_TRUE(link->Deliveries().empty());
}

}  // namespace
}  // namespace tavorin
