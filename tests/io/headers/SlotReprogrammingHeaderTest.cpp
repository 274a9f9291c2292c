// Slot and reprogramming headers.
#include <gtest/gtest.h>

#include <memory>

#include "WireBytes.h"
#include "data/Strings.h"
#include "io/headers/MSAPHeader.h"
#include "io/headers/RRPHeader.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

// Checks how the slot and reprogramming headers are read from raw bytes, turned into text and
// written back. A header is built on a byte pointer, its fields are compared, and its bytes are
// then appended to an empty vector. The two differ on the way back: the slot header reads four
// bytes but writes only its version, with zeros for the rest, while the reprogramming byte returns
// unchanged.
TEST(SlotHeader, ReadsItsFieldsAndWritesOnlyTheVersion)
{
    // 0x68 carries version 1 in its top two bits and type 5 in the next three; 0x1234 is uid 4660.
    const Bytes bytes = hex("68 12 34 07");
    const SlotProtocolHeader slot(bytes.data());
    EXPECT_EQ(slot.version, 1u);
    EXPECT_EQ(static_cast<unsigned>(slot.msgType), 5u);
    EXPECT_EQ(slot.uid, 4660u);
    EXPECT_EQ(slot.slot, 7u);
    EXPECT_EQ(slot.length, 4u);
    EXPECT_EQ(slot.toString(), L"type=MSAP, version=1, msgType=5, uid=4660, slot=7");
    Bytes written;
    slot.getBytes(written);
    EXPECT_EQ(written, hex("40 00 00 00"));
}

TEST(ReprogrammingHeader, ReadsVersionAndType)
{
    const struct {
        std::uint8_t byte;
        std::uint8_t version;
        ReprogrammingProtocolType type;
        const wchar_t* text;
    } cases[] = {
        {0x02, 0, FIRMWARE_DATA, L"type=RRP, version=0, msgType=FIRMWARE_DATA"},
        {0x60, 1, RETURN, L"type=RRP, version=1, msgType=RETURN"},
        {0x61, 1, RETURN_CODE, L"type=RRP, version=1, msgType=RETURN_CODE"},
        {0x07, 0, static_cast<ReprogrammingProtocolType>(7), L"type=RRP, version=0, msgType=7"},
    };
    for (const auto& c : cases) {
        const RemoteReprogrammingProtocolHeader header(&c.byte);
        EXPECT_EQ(header.version, c.version) << unsigned{c.byte};
        EXPECT_EQ(header.msgType, c.type) << unsigned{c.byte};
        EXPECT_EQ(header.length, 1u);
        EXPECT_EQ(header.toString(), c.text);
        Bytes written;
        header.getBytes(written);
        // Braces give a vector of one element with this value; parentheses would give c.byte zero
        // bytes.
        EXPECT_EQ(written, Bytes{c.byte});
    }
}

TEST(SlotAndReprogrammingHeaders, MissingEntriesGiveEmptyPointersAtLevelOne)
{
    test::LogCapture log(1);
    EXPECT_FALSE(SlotProtocolHeader::getHeader(HeaderMap{}));
    EXPECT_FALSE(RemoteReprogrammingProtocolHeader::getHeader(HeaderMap{}));
    // Comparing the whole list also shows that each lookup logs exactly one line.
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"getHeader: no slot header available", "getHeader: no rrp header available"}));
}

}  // namespace
}  // namespace tavorin
