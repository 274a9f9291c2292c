// The receive walk hands the bytes behind a transport header to the
// endpoint of the node that sent them.
#include <gtest/gtest.h>

#include "io/TransportTestSupport.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

// Runs the receive walk on a link with its transport enabled and follows the bytes behind the
// transport header to the sending node's endpoint. SetUp enables the transport before each test
// and TearDown stops it while link and clock still exist. The second test enables it again with
// another expected node and reads the outcome from the log.
class TransportHandOver : public ::testing::Test {
protected:
    void SetUp() override { link->EnableTransport(clock.HandStepped()); }
    void TearDown() override { link->StopTransport(); }

    // Declared before link, so it is destroyed after the fixture's pointer to the link.
    test::SteppedClock clock;
    std::shared_ptr<test::FakeLink> link = test::FakeLink::Create(L"COM7");
};

TEST_F(TransportHandOver, BytesBehindTheTransportHeaderReachTheNodesEndpoint)
{
    // From node 5: unfragmented, unreliable, seqID 3, then 20 bytes.
    Bytes buffer = hex("02 00 00 00 00 05 04 00 03");
    const Bytes data = test::Body(20);
    buffer.insert(buffer.end(), data.begin(), data.end());
    auto headers = std::make_shared<HeaderMap>();
    const auto end = static_cast<unsigned>(buffer.size());
    EXPECT_EQ(GeneralProtocolHeader::parse(link, buffer, 0, end, headers), end);
    ASSERT_EQ(headers->count(RTFP), 1u);
    // The length covers the two header bytes and the data: 29 bytes in all, less 6 of addressing
    // and 1 transport tag.
    EXPECT_EQ(headers->at(RTFP)->length, 2u + 20u);
    ASSERT_TRUE(link->Endpoint(5));
    const auto delivered = test::Delivered(*link);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bytes, data);
}

TEST_F(TransportHandOver, RefusedFrameIsLogged)
{
    link->EnableTransport(clock.HandStepped(), 9u);
    test::LogCapture log(0);
    // The data starts at 9: six addressing bytes with their tag, one transport tag, two header
    // bytes. AA is the only data byte.
    const Bytes buffer = hex("02 00 00 00 00 05 04 00 03 AA");
    EXPECT_EQ(GeneralProtocolHeader::parse(link, buffer, 0, 10, nullptr), 10u);
    const auto texts = log.Texts();
    EXPECT_EQ(test::countStartingWith(texts, "Addressing header source mismatch: addr->sourceID=5, expected=9"), 1u);
    EXPECT_EQ(test::countStartingWith(texts, "transportHandler->Receive, dataStart=9, buffer="), 1u);
}

}  // namespace
}  // namespace tavorin
