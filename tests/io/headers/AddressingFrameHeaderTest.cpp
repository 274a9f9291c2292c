// Addressing and frame-encapsulation headers.
#include <gtest/gtest.h>

#include <memory>

#include "WireBytes.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

// One header as hex text with the fields it must read as. length is the header's size in bytes: 5,
// or 7 when the third address is present.
struct AddressingCase {
    const char* bytes;
    std::uint8_t version;
    bool routed;
    bool hasAsAddress;
    std::uint32_t dest;
    std::uint32_t source;
    std::uint32_t asAddress;
    std::uint32_t length;
};

TEST(AddressingHeader, ReadsAndWritesBackEveryField)
{
    // Addresses are sent high byte first and the destination comes before the source: 12 34 00 05
    // gives dest 0x1234 and source 5. The first byte holds the version in its top two bits, then
    // the routed flag, then the third-address flag: 0x50 is version 1, not routed, with a third
    // address.
    const AddressingCase cases[] = {
        {"20 12 34 00 05", 0, true, false, 0x1234, 5, 0, 5},
        {"50 FF FF 80 01 00 07", 1, false, true, 0xFFFF, 0x8001, 7, 7},
        {"C0 00 00 00 00", 3, false, false, 0, 0, 0, 5},
    };
    for (const auto& c : cases) {
        const Bytes bytes = hex(c.bytes);
        const AddressingProtocolHeader ap(bytes.data());
        EXPECT_EQ(ap.version, c.version) << c.bytes;
        EXPECT_EQ(ap.routed, c.routed) << c.bytes;
        EXPECT_EQ(ap.hasAsAddress, c.hasAsAddress) << c.bytes;
        EXPECT_EQ(ap.dest, c.dest) << c.bytes;
        EXPECT_EQ(ap.source, c.source) << c.bytes;
        EXPECT_EQ(ap.asAddress, c.asAddress) << c.bytes;
        EXPECT_EQ(ap.length, c.length) << c.bytes;
        Bytes written;
        ap.getBytes(written);
        EXPECT_EQ(written, bytes) << c.bytes;
    }
}

TEST(AddressingHeader, WrittenSourceSecondAndWithoutThirdAddress)
{
    // The constructor takes the source first while the wire has the destination first. The 0xEE
    // already in the buffer shows that getBytes appends and does not overwrite.
    const AddressingProtocolHeader ap(5, 0x1234, false, 0);
    Bytes written{0xEE};
    ap.getBytes(written);
    EXPECT_EQ(written, hex("EE 00 12 34 00 05"));
    EXPECT_EQ(ap.toString(),
              L"type=AP, version=0, dest=4660, source=5, asAddress=0, hasAsAddress=false, routed=false");
}

TEST(AddressingHeader, MissingEntryIsReportedOnceAtLevelOne)
{
    HeaderMap headers;
    headers[FEP] = std::make_shared<FrameEncapsulationHeader>(1, false, 0, 0);
    {
        test::LogCapture log(1);
        EXPECT_FALSE(AddressingProtocolHeader::getHeader(headers));
        const auto texts = log.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "getHeader: no addressing header available");
    }
    // A null entry yields no header, just like an absent one. The report is a level 1 message, so
    // a capture at level 0 gets nothing.
    test::LogCapture quiet(0);
    headers[AP] = nullptr;
    EXPECT_FALSE(AddressingProtocolHeader::getHeader(headers));
    EXPECT_TRUE(quiet.Texts().empty());
}

TEST(FrameEncapsulationHeader, ReadsSignalStrengthAndSlot)
{
    // FF C4 is read as a signed 16-bit value, 65476 - 65536 = -60. In the first byte, 0x20 marks
    // the two signal strength bytes that make the length 7 and not 5, and the low bits carry slot
    // 3.
    const Bytes bytes = hex("23 00 00 01 00 FF C4");
    const FrameEncapsulationHeader fep(bytes.data());
    EXPECT_TRUE(fep.hasRSSI);
    EXPECT_EQ(fep.slot, 3u);
    EXPECT_EQ(fep.sn, 256u);
    EXPECT_EQ(fep.rssi, -60);
    EXPECT_EQ(fep.length, 7u);
    EXPECT_EQ(fep.toString(), L"type=FEP, version=0, sn=256, slot=3, hasRSSI=true, rssi=-60");
    Bytes written;
    fep.getBytes(written);
    EXPECT_EQ(written, bytes);
}

TEST(FrameEncapsulationHeader, WritesFiveBytesWithoutSignalStrength)
{
    // The frame number takes four bytes, high byte first: 1000 is 00 00 03 E8.
    const struct {
        FrameEncapsulationHeader header;
        const char* bytes;
    } cases[] = {
        {FrameEncapsulationHeader(1000, false, 0, 0), "00 00 00 03 E8"},
        {FrameEncapsulationHeader(0xFFFFFFFF, true, -1, 2), "A0 FF FF FF FF FF FF"},
    };
    for (const auto& c : cases) {
        Bytes written;
        c.header.getBytes(written);
        EXPECT_EQ(written, hex(c.bytes)) << c.bytes;
        EXPECT_EQ(c.header.length, written.size()) << c.bytes;
    }
    test::LogCapture log(1);
    EXPECT_FALSE(FrameEncapsulationHeader::getHeader(HeaderMap{}));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"getHeader: no framing header available"});
}

}  // namespace
}  // namespace tavorin
