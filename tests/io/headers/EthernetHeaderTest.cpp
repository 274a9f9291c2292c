// The raw Ethernet frame's header.
#include "io/headers/EthernetHeader.h"

#include <gtest/gtest.h>

#include "WireBytes.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

// Pins the 16-byte header in both directions: six destination bytes, six source bytes, then
// protocol ID and payload size as big-endian 16-bit numbers, appended to a buffer or read from a
// pointer and a count.
TEST(EthernetHeader, WritesAfterExistingBytes)
{
    const Bytes destination = hex("FF FF FF FF FF FF");
    const Bytes source = hex("00 0A 0B 0C 0D 0E");
    const EthernetHeader header(destination.data(), source.data(), 0xBABE, 300);
    Bytes out{1, 2, 3};
    header.getBytes(out);
    EXPECT_EQ(out, hex("01 02 03 FF FF FF FF FF FF 00 0A 0B 0C 0D 0E BA BE 01 2C"));
    // The size is that of the header alone; the three bytes already in the buffer do not count.
    EXPECT_EQ(header.getSize(), 16u);
    EXPECT_EQ(header.toString(),
              L", destination=FF:FF:FF:FF:FF:FF, source=00:0A:0B:0C:0D:0E, protocolID=47806, payloadSize=300");
}

TEST(EthernetHeader, ReadsSixteenBytesAndRefusesFewer)
{
    // The trailing 99 lies beyond the header and must not turn up when it is written back.
    const Bytes frame = hex("00 1A 2B 3C 4D 5E 00 0A 0B 0C 0D 0E BA BE 01 2C 99");
    const auto header = EthernetHeader::read(frame.data(), frame.size());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->protocolID, 0xBABEu);
    EXPECT_EQ(header->payloadSize, 300u);
    EXPECT_EQ(EthernetHeader::bytesToMAC(header->destination.data()), L"00:1A:2B:3C:4D:5E");
    Bytes written;
    header->getBytes(written);
    EXPECT_EQ(written, Bytes(frame.begin(), frame.begin() + 16));

    EXPECT_TRUE(EthernetHeader::read(frame.data(), 16));
    EXPECT_FALSE(EthernetHeader::read(frame.data(), 15));
    EXPECT_FALSE(EthernetHeader::read(nullptr, 0));
}

TEST(EthernetHeader, NumbersAreCutToSixteenBits)
{
    const Bytes mac(6, 0);
    Bytes out;
    // Only the low 16 bits survive: 0x1BABE becomes BA BE, 0x10001 becomes 00 01.
    EthernetHeader(mac.data(), mac.data(), 0x1BABE, 0x10001).getBytes(out);
    EXPECT_EQ(Bytes(out.begin() + 12, out.end()), hex("BA BE 00 01"));
}

}  // namespace
}  // namespace tavorin
