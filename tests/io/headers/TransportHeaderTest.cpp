// The reliable transport's header: its four kinds on the wire.
#include "io/headers/RTFPHeader.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "WireBytes.h"
#include "data/Strings.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

// Pins the wire layout of the transport header for data, acknowledgements and errors. A table of
// built headers is written, compared with fixed bytes and read back, so writer and reader are
// checked against the bytes as well as against each other. The other tests start from raw bytes to
// cover what a round trip hides: wrapped values, defaults, unknown kinds and codes without a name.
struct KindCase {
    const char* name;
    TransportProtocolHeader header;
    const char* bytes;
};

TEST(TransportHeader, EveryKindWritesItsBytesAndReadsBackTheSame)
{
    // The first byte holds the version in two bits, the kind in three and the window in three; the
    // second holds fragmented, reliable, two bits of frm and four of seqID. So 87 BF is version 2,
    // kind 0, window 7, then fragmented, not reliable, frm 3, seqID 15.
    const KindCase cases[] = {
        {"fragmented reliable data", TransportProtocolHeader(true, true, 7, 500, 5, 1, 2, 0), "01 E7 21 F4"},
        {"unfragmented unreliable data", TransportProtocolHeader(false, false, 3, 0, 1, 0, 0, 0), "00 03"},
        {"acknowledgement", TransportProtocolHeader(1, 0), "08 41"},
        {"window acknowledgement", TransportProtocolHeader(9, 2, 0x0B, 0), "0A C9 0B"},
        {"error", TransportProtocolHeader(3, TRANSPORT_ABORTED, 0), "10 43 04"},
        {"version 2 data", TransportProtocolHeader(true, false, 15, 2047, 32, 7, 3, 2), "87 BF FF FF"},
    };
    for (const auto& c : cases) {
        Bytes written;
        c.header.getBytes(written);
        EXPECT_EQ(written, hex(c.bytes)) << c.name;
        EXPECT_EQ(c.header.length, written.size()) << c.name;
        const TransportProtocolHeader read(written.data());
        EXPECT_EQ(read.msgType, c.header.msgType) << c.name;
        EXPECT_EQ(read.seqID, c.header.seqID) << c.name;
        EXPECT_EQ(read.fragmented, c.header.fragmented) << c.name;
        EXPECT_EQ(read.reliable, c.header.reliable) << c.name;
        EXPECT_EQ(read.length, c.header.length) << c.name;
        EXPECT_EQ(read.version, c.header.version) << c.name;
        EXPECT_EQ(read.toString(), c.header.toString()) << c.name;
        // The window travels only with the fragmented bit set; without it the reader keeps its
        // default.
        if (c.header.fragmented) {
            EXPECT_EQ(read.wnd, c.header.wnd) << c.name;
        }
    }
}

TEST(TransportHeader, FragmentedDataFields)
{
    // 0x21F4 splits into five bits of count and eleven of size: 4, stored as count minus one,
    // gives 5 fragments, and 0x1F4 gives 500.
    const Bytes bytes = hex("01 E7 21 F4");
    const TransportProtocolHeader read(bytes.data());
    EXPECT_EQ(read.wnd, 1u);
    EXPECT_EQ(read.frm, 2u);
    EXPECT_EQ(read.fCount, 5u);
    EXPECT_EQ(read.packetSize, 500u);
    EXPECT_EQ(read.toString(), L"type=RTFP, version=0, fragmented=true, reliable=true, msgType=0, seqID=7, wnd=1, "
                               L"frm=2, fCount=5, packetSize=500");
    // In an acknowledgement with the fragmented bit (0xC9 has its top bit set) the third byte
    // holds the frame bits.
    const Bytes ack = hex("0A C9 0B");
    EXPECT_EQ(TransportProtocolHeader(ack.data()).frameBits, 0x0Bu);
}

TEST(TransportHeader, CountAndSizeWrapOnTheWire)
{
    // The count is stored minus one in five bits, so 0 wraps to 31 and reads as 32. The size has
    // eleven bits, so 2048 reads as 0 and does not spill into the count.
    const struct {
        std::uint8_t fCount;
        std::uint16_t packetSize;
        std::uint8_t fCountRead;
        std::uint16_t packetSizeRead;
    } cases[] = {{32, 100, 32, 100}, {0, 100, 32, 100}, {1, 2048, 1, 0}, {1, 2047, 1, 2047}};
    for (const auto& c : cases) {
        Bytes written;
        TransportProtocolHeader(true, true, 1, c.packetSize, c.fCount, 0, 0, 0).getBytes(written);
        const TransportProtocolHeader read(written.data());
        EXPECT_EQ(read.fCount, c.fCountRead) << unsigned{c.fCount};
        EXPECT_EQ(read.packetSize, c.packetSizeRead) << c.packetSize;
    }
}

TEST(TransportHeader, UnfragmentedDataReadsTheDefaults)
{
    // The top bit of 03 is clear, so the header is unfragmented. The window bits of 07 and the two
    // FF bytes must then be ignored, although they would read as window 7, count 32 and size 2047.
    const Bytes bytes = hex("07 03 FF FF");
    const TransportProtocolHeader read(bytes.data());
    EXPECT_EQ(read.wnd, 0u);
    EXPECT_EQ(read.frm, 0u);
    EXPECT_EQ(read.fCount, 1u);
    EXPECT_EQ(read.packetSize, 0u);
    EXPECT_EQ(read.length, 2u);
}

TEST(TransportHeader, ErrorWithTheFragmentedBitTakesTheWindow)
{
    // 0x15 is kind 2 with window 5, 0x83 is fragmented with seqID 3, and 09 is the error code. A
    // code without a name is printed as its number, while code 4 below prints as Aborted.
    const Bytes bytes = hex("15 83 09");
    const TransportProtocolHeader read(bytes.data());
    EXPECT_EQ(read.wnd, 5u);
    EXPECT_EQ(read.length, 3u);
    EXPECT_EQ(read.toString(),
              L"type=RTFP, version=0, fragmented=true, reliable=false, msgType=2, seqID=3, error=9");
    EXPECT_EQ(TransportProtocolHeader(3, TRANSPORT_ABORTED, 0).toString(),
              L"type=RTFP, version=0, fragmented=false, reliable=true, msgType=2, seqID=3, error=Aborted");
}

TEST(TransportHeader, UnknownKindIsOneByteAndCannotBeWritten)
{
    // 0x2B is kind 5 with window 3. The length is 1, yet seqID 4 and the fragmented bit come from
    // C4, so two bytes must be readable behind the pointer.
    const Bytes bytes = hex("2B C4");
    const TransportProtocolHeader read(bytes.data());
    EXPECT_EQ(static_cast<unsigned>(read.msgType), 5u);
    EXPECT_EQ(read.length, 1u);
    EXPECT_EQ(read.seqID, 4u);
    EXPECT_TRUE(read.fragmented);
    EXPECT_EQ(read.wnd, 3u);
    Bytes written;
    try {
        read.getBytes(written);
        // Reached only when nothing was thrown.
        FAIL() << "a header of kind 5 was written";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "TransportProtocolHeader: unknown msg type");
    }
    // The kind is refused before a byte is appended, so the caller's buffer stays as it was.
    EXPECT_TRUE(written.empty());
}

TEST(TransportHeader, ErrorNames)
{
    EXPECT_EQ(TransportProtocolHeader::getErrorName(TRANSPORT_NO_ERROR), L"No Error");
    EXPECT_EQ(TransportProtocolHeader::getErrorName(TRANSPORT_OUT_OF_MEMORY), L"Out of Memory");
    EXPECT_EQ(TransportProtocolHeader::getErrorName(TRANSPORT_SEQ_ID_COMPLETED), L"Seq.ID Completed");
    EXPECT_EQ(TransportProtocolHeader::getErrorName(TRANSPORT_SERVICE_UNAVAILABLE), L"Service Unavailable");
    EXPECT_EQ(TransportProtocolHeader::getErrorName(static_cast<TransportProtocolErrorType>(9)), L"9");
    test::LogCapture log(1);
    EXPECT_FALSE(TransportProtocolHeader::getHeader(HeaderMap{}));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"getHeader: no transport header available"});
}

}  // namespace
}  // namespace tavorin
