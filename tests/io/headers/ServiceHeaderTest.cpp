// The service header and the decoding of replies by the request they answer.
#include "io/headers/SACPHeader.h"

#include <gtest/gtest.h>

#include <memory>

#include "WireBytes.h"
#include "data/ServiceResponseEcho.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/ServiceResponseLists.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

// Checks how the service header is read, written and used to turn a reply into an object. The top
// two bits of the first byte hold the version; version 0 has two header bytes, version 1 has
// three, with the group in a byte of its own. GetServiceResponse takes the raw reply together with
// the group and type of the request, so a caller has to remember what it asked.
struct ReadCase {
    const char* bytes;
    std::uint8_t version;
    ServiceGroup group;
    std::uint8_t type;
    std::uint8_t requestID;
    std::uint32_t length;
    const wchar_t* text;
};

TEST(ServiceHeader, ReadsBothLayoutsAndKeepsTheDefaultsOfOthers)
{
    // Version 0 packs group and type into one code whose low half alone does not give the type: 0B
    // is general type 1, but 1B is device type 3. In version 1, 43 hex is 01 in the top two bits
    // and type 3 below. 80 hex means version 2, for which the defaults stay: general, type 1, ID
    // 255, length 1.
    const ReadCase cases[] = {
        {"0B 05", 0, SERVICE_GENERAL, 1, 5, 2, L"type=SACP, version=0, msgType=1, requestID=5"},
        {"1B 09", 0, SERVICE_DEVICE, 3, 9, 2, L"type=SACP, version=0, msgType=3, requestID=9"},
        {"30 01", 0, SERVICE_MAC, 0, 1, 2, L"type=SACP, version=0, msgType=0, requestID=1"},
        {"43 01 07", 1, SERVICE_DEVICE, 3, 7, 3, L"type=SACP, version=1, msgGroup=1, msgType=3, requestID=7"},
        {"80 12 34", 2, SERVICE_GENERAL, 1, 255, 1, L"type=SACP, version=2, invalid version=2"},
    };
    for (const auto& c : cases) {
        const Bytes bytes = hex(c.bytes);
        const ServiceProtocolHeader header(bytes.data());
        EXPECT_EQ(header.version, c.version) << c.bytes;
        EXPECT_EQ(header.group, c.group) << c.bytes;
        EXPECT_EQ(header.msgType, c.type) << c.bytes;
        EXPECT_EQ(header.requestID, c.requestID) << c.bytes;
        EXPECT_EQ(header.length, c.length) << c.bytes;
        // The constructor gets no byte count, so it cannot know where a payload would end.
        EXPECT_TRUE(header.payload.empty()) << c.bytes;
        EXPECT_EQ(header.toString(), c.text) << c.bytes;
    }
}

TEST(ServiceHeader, WritesTheHeaderAndThePayload)
{
    const struct {
        ServiceProtocolHeader header;
        const char* bytes;
    } cases[] = {
        {ServiceProtocolHeader(SERVICE_DEVICE, 3, {0xAA}, 9, 0), "1B 09 AA"},
        {ServiceProtocolHeader(SERVICE_DEVICE, 3, {0xAA}, 9, 1), "43 01 09 AA"},
        {ServiceProtocolHeader(SERVICE_GENERAL, 3, {}, 0, 0), "0A 00"},
        {ServiceProtocolHeader(SERVICE_DEVICE, 3, {0x00, 0x28, 0x01, 0x02, 0x03}, 255, 1), "43 01 FF 00 28 01 02 03"},
    };
    for (const auto& c : cases) {
        Bytes written;
        c.header.getBytes(written);
        EXPECT_EQ(written, hex(c.bytes)) << c.bytes;
        // The length covers header and payload together: 3 + 5 = 8 in the last row.
        EXPECT_EQ(c.header.length, written.size()) << c.bytes;
    }
}

TEST(ServiceHeader, ReliableTransportIsRefusedForNetworkInfoAndEchoesWithPayload)
{
    // Group and type both count: a payload rules out reliable transport for general type 0, but
    // not for device type 0.
    const struct {
        ServiceGroup group;
        std::uint8_t type;
        Bytes payload;
        bool reliable;
    } cases[] = {
        {SERVICE_GENERAL, 3, {}, false},
        {SERVICE_GENERAL, 0, {1}, false},
        {SERVICE_GENERAL, 0, {}, true},
        {SERVICE_DEVICE, 3, {}, true},
        {SERVICE_DEVICE, 0, {1, 2}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceProtocolHeader::CanRTFP(ServiceRequest(c.group, c.type, SERVICE_VERSION_1, c.payload)),
                  c.reliable)
            << c.group << "/" << unsigned{c.type};
    }
}

// A null pointer fails as well, so one check covers both a missing object and one of the wrong
// class.
template <class Response>
bool decodesAs(const std::shared_ptr<ServiceResponse>& response)
{
    return std::dynamic_pointer_cast<Response>(response) != nullptr;
}

using Check = bool (*)(const std::shared_ptr<ServiceResponse>&);

TEST(ServiceHeader, RepliesAreDecodedByTheRequest)
{
    const struct {
        ServiceGroup group;
        std::uint8_t type;
        Check check;
    } cases[] = {
        {SERVICE_GENERAL, 0, decodesAs<ServiceResponseEcho>},
        {SERVICE_GENERAL, 2, decodesAs<ServiceResponseError>},
        {SERVICE_GENERAL, 3, decodesAs<ServiceResponseNetInfo>},
        {SERVICE_DEVICE, 2, decodesAs<ServiceResponseGetSerialNr>},
        {SERVICE_DEVICE, 3, decodesAs<ServiceResponseGetVersion>},
        {SERVICE_DEVICE, 4, decodesAs<ServiceResponseGetProcessStats>},
        {SERVICE_INTERFACES, 0, decodesAs<ServiceResponseListInterfaces>},
        {SERVICE_ARP, 0, decodesAs<ServiceResponseListARPs>},
        {SERVICE_FORWARDERS, 0, decodesAs<ServiceResponseListForwarders>},
        {SERVICE_CONNECTORS, 0, decodesAs<ServiceResponseListConnectors>},
    };
    // The same seven bytes serve every row, so only the request can pick the class. They hold
    // version 1, type 1, group 0, ID 5 and four data bytes, whose final 01 00 is the echo's MTU of
    // 256.
    const Bytes reply = hex("41 00 05 00 00 01 00");
    const ServiceProtocolHeader header(reply.data());
    for (const auto& c : cases) {
        EXPECT_TRUE(c.check(header.GetServiceResponse(reply, c.group, c.type))) << c.group << "/" << unsigned{c.type};
    }
    const auto echo =
        std::dynamic_pointer_cast<ServiceResponseEcho>(header.GetServiceResponse(reply, SERVICE_GENERAL, 0));
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->version, 1u);
    EXPECT_EQ(echo->mtuLength, 256u);
}

TEST(ServiceHeader, ReplyWithoutDecoderIsEmptyAndLogged)
{
    const Bytes reply = hex("0B 04 01 02");
    const ServiceProtocolHeader header(reply.data());
    for (const ServiceGroup group : {SERVICE_RADIO, SERVICE_MAC}) {
        test::LogCapture log(0);
        EXPECT_FALSE(header.GetServiceResponse(reply, group, 0));
        const auto texts = log.Texts();
        ASSERT_EQ(texts.size(), 1u);
        // With position 0, rfind matches only at the start, which leaves the rest of the line
        // unchecked.
        EXPECT_EQ(texts[0].rfind("GetServiceResponse unimplemented response: reqGroup=" + std::to_string(group) +
                                     ", reqMsgType=0, buffer=[0,4) 0B040102",
                                 0),
                  0u)
            << texts[0];
    }
}

TEST(ServiceHeader, MessageThatAnswersNoRequestIsDecodedOnlyWithIdTwoFiftyFive)
{
    // This is type 3 with ID 4, not a reply of type 1, so even passing the matching request group
    // and type yields nothing.
    const Bytes requested = hex("43 01 04 00 28 01 02 03");
    {
        test::LogCapture log(0);
        EXPECT_FALSE(ServiceProtocolHeader(requested.data()).GetServiceResponse(requested, SERVICE_DEVICE, 3));
        const auto texts = log.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind("GetServiceResponse Unhandled service message: group=1, msgType=3, req-group=1, "
                                 "req-msgType=3, buffer=",
                                 0),
                  0u)
            << texts[0];
    }
    // The same content with ID 255 is decoded, using the message's own group and type in place of
    // a request. The upper five bits of 28 hex give hardware ID 5, and 01 02 03 becomes the
    // version string.
    Bytes stored;
    ServiceProtocolHeader(SERVICE_DEVICE, 3, {0x00, 0x28, 0x01, 0x02, 0x03}, 255, 1).getBytes(stored);
    const ServiceProtocolHeader header(stored.data());
    const auto version = std::dynamic_pointer_cast<ServiceResponseGetVersion>(
        header.GetServiceResponse(stored, header.group, header.msgType));
    ASSERT_TRUE(version);
    EXPECT_EQ(static_cast<unsigned>(version->hardwareID), 5u);
    EXPECT_EQ(version->GetVersionString(), L"v1.2.3");
}

TEST(ServiceHeader, ErrorIsDecodedWhateverTheRequest)
{
    // An error is code 0C in version 0 and type 2 in version 1. Either one overrides the request,
    // which would otherwise select ServiceResponseGetVersion. The error number 7 follows directly
    // after the two or three header bytes.
    for (const Bytes& bytes : {hex("0C 03 07"), hex("42 00 03 07")}) {
        const ServiceProtocolHeader header(bytes.data());
        const auto error =
            std::dynamic_pointer_cast<ServiceResponseError>(header.GetServiceResponse(bytes, SERVICE_DEVICE, 3));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->error, 7u);
    }
}

TEST(ServiceHeader, ShortRepliesNeverReadPastTheirBytes)
{
    // The decoder is given fewer bytes than even the header takes.
    for (const char* text : {"41", "0B", "41 00"}) {
        const Bytes bytes = hex(text);
        // The header is built from fields because reading it would take two or three bytes.
        // General type 1 makes it a reply, and the shift recovers the version: 0x41 >> 6 = 1, 0x0B
        // >> 6 = 0.
        const ServiceProtocolHeader header(SERVICE_GENERAL, 1, {}, 3, bytes[0] >> 6);
        // An object comes back even here, so a non-null result does not prove that its fields were
        // in the reply.
        EXPECT_TRUE(header.GetServiceResponse(bytes, SERVICE_DEVICE, 3)) << text;
        EXPECT_TRUE(header.GetServiceResponse(bytes, SERVICE_GENERAL, 0)) << text;
    }
}

TEST(ServiceHeader, MissingEntryIsReportedAtLevelTwo)
{
    test::LogCapture quiet(1);
    EXPECT_FALSE(ServiceProtocolHeader::getHeader(HeaderMap{}));
    // Checked before the second capture starts, because this one stays in scope until the end of
    // the test.
    EXPECT_TRUE(quiet.Texts().empty());
    test::LogCapture log(2);
    EXPECT_FALSE(ServiceProtocolHeader::getHeader(HeaderMap{}));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"getHeader: no service header available"});
}

}  // namespace
}  // namespace tavorin
