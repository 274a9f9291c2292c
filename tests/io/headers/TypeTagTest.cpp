// Type tags, the header-map writer and the receive walk without a link.
#include "io/headers/GeneralProtocolHeader.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "WireBytes.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/MSAPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

// Covers the type tag in front of each header, the writer that turns a header map into bytes, and
// the receive walk that does the reverse. The walk reads a tag, then that type's header, stores it
// in the map and goes on until a data tag, a header that owns the rest, an error or the end of the
// range. It returns the position it reached. No link is passed, so the results are checked through
// that position, the map and the log.
struct TagCase {
    const char* bytes;
    std::uint32_t type;
    bool realtime;
    std::uint32_t length;
};

TEST(TypeTag, ReadsTheFormByBitZeroAlone)
{
    // With bit 0 clear the tag is one byte, with the type in bits 1 to 4 and realtime in bit 5:
    // 0x22 is type 1, realtime. With bit 0 set those four bits become the high part of a
    // twelve-bit type: 1F FF is 0x0FFF. The top two bits are ignored, as C2 shows, and 01 03 is
    // accepted although QDP would fit into one byte.
    const TagCase cases[] = {
        {"22", AP, true, 1},   {"02", AP, false, 1},   {"06", QDP, false, 1},   {"0E", QDP2, false, 1},
        {"C2", AP, false, 1},  {"01 10", SACP, false, 2}, {"01 11", RRP, false, 2}, {"01 03", QDP, false, 2},
        {"21 10", SACP, true, 2}, {"1F FF", 0x0FFF, false, 2},
    };
    for (const auto& c : cases) {
        const Bytes bytes = hex(c.bytes);
        const GeneralProtocolHeader tag(bytes.data());
        EXPECT_EQ(tag.type, c.type) << c.bytes;
        EXPECT_EQ(tag.realtime, c.realtime) << c.bytes;
        EXPECT_EQ(tag.length, c.length) << c.bytes;
    }
    const Bytes realtimeAP = hex("22");
    EXPECT_EQ(GeneralProtocolHeader(realtimeAP.data()).toString(), L"GenericProtocol type=AP, realtime=true");
}

TEST(TypeTag, WritesTheShortFormUpToFifteenAndRefusesTypesAboveTwelveBits)
{
    const struct {
        std::uint32_t type;
        bool realtime;
        const char* bytes;
    } cases[] = {
        {AP, false, "02"}, {QDP, true, "26"}, {15, false, "1E"}, {SACP, false, "01 10"},
        {RRP, true, "21 11"}, {0x0FFF, false, "1F FF"},
    };
    for (const auto& c : cases) {
        // The byte already in the vector shows that getBytes appends and does not overwrite.
        Bytes out{0xAA};
        GeneralProtocolHeader(static_cast<TavorinProtocol>(c.type), c.realtime).getBytes(out);
        Bytes expected{0xAA};
        const Bytes tag = hex(c.bytes);
        expected.insert(expected.end(), tag.begin(), tag.end());
        EXPECT_EQ(out, expected) << c.bytes;
    }
    Bytes out;
    try {
        // 0x1000 needs a thirteenth bit, and the two-byte form has room for twelve.
        GeneralProtocolHeader(static_cast<TavorinProtocol>(0x1000), false).getBytes(out);
        FAIL() << "type 0x1000 was written";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "GeneralProtocolHeader: type is too high");
    }
}

TEST(TypeTag, ProtocolNamesAndNumbersOfTypesWithoutOne)
{
    EXPECT_EQ(SubProtocolHeader::getProtocolName(QDP_Encap), L"QDP_Encap");
    EXPECT_EQ(SubProtocolHeader::getProtocolName(RSTP), L"RSTP");
    // A type without a name is shown as its decimal number.
    EXPECT_EQ(SubProtocolHeader::getProtocolName(static_cast<TavorinProtocol>(8)), L"8");
}

// Four headers for the writer. The slot header is among them so that its absence from the output
// can be tested.
HeaderMap exampleMap()
{
    HeaderMap headers;
    headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    headers[MSAP] = std::make_shared<SlotProtocolHeader>(SlotProtocolType{}, 1, 2, 0);
    headers[FEP] = std::make_shared<FrameEncapsulationHeader>(1000, false, 0, 0);
    headers[AP] = std::make_shared<AddressingProtocolHeader>(5, 0x1234, false, 0);
    return headers;
}

TEST(HeaderMapWriter, WritesInTheFixedOrderAndNeverTheSlotHeader)
{
    // The output is the AP tag with five bytes, the FEP tag with five bytes and the bare QDP tag,
    // 13 bytes in all. FEP (tag 08, type 4) comes before QDP (tag 06, type 3), so the order is not
    // that of the type numbers. No 0A tag for the slot header appears.
    EXPECT_EQ(GeneralProtocolHeader::getBytes(exampleMap()), hex("02 00 12 34 00 05 08 00 00 00 03 E8 06"));

    HeaderMap service;
    service[SACP] = std::make_shared<ServiceProtocolHeader>(SERVICE_DEVICE, 3, Bytes{0xAA}, 9, 1);
    // After the two-byte tag, 0x43 joins version 1 (0x40) with the message type 3; 09 is the
    // request id and AA the payload.
    EXPECT_EQ(GeneralProtocolHeader::getBytes(service), hex("01 10 43 01 09 AA"));

    EXPECT_TRUE(GeneralProtocolHeader::getBytes(HeaderMap{}).empty());
    HeaderMap emptyEntry;
    // An entry that holds a null pointer is skipped like a missing one.
    emptyEntry[AP] = nullptr;
    EXPECT_TRUE(GeneralProtocolHeader::getBytes(emptyEntry).empty());
}

// The example payload: AP (dest 0x1234, source 5), FEP (sn 1000), QDP, two
// item bytes.
const char* const kExample = "02 00 12 34 00 05 08 00 00 00 03 E8 06 02 92";

TEST(ReceiveWalk, CollectsTheHeadersAndReturnsTheFirstItemByte)
{
    const Bytes buffer = hex(kExample);
    auto headers = std::make_shared<HeaderMap>();
    // The tags stand at 0, 6 and 12. The QDP tag has no header bytes of its own, so the first item
    // byte is at 13.
    EXPECT_EQ(GeneralProtocolHeader::parse(nullptr, buffer, 0, 15, headers), 13u);
    ASSERT_EQ(headers->size(), 3u);
    const auto ap = AddressingProtocolHeader::getHeader(*headers);
    ASSERT_TRUE(ap);
    EXPECT_EQ(ap->dest, 0x1234u);
    EXPECT_EQ(ap->source, 5u);
    const auto fep = FrameEncapsulationHeader::getHeader(*headers);
    ASSERT_TRUE(fep);
    EXPECT_EQ(fep->sn, 1000u);
    const auto qdp = DataProtocolHeader::getHeader(*headers, QDP);
    ASSERT_TRUE(qdp);
    EXPECT_EQ(qdp->length, 0u);
    // Written back, the map gives the sub-headers again.
    EXPECT_EQ(GeneralProtocolHeader::getBytes(*headers), Bytes(buffer.begin(), buffer.begin() + 13));
}

TEST(ReceiveWalk, DataTagLastInThePayloadEndsTheWalkAtEnd)
{
    // 01 07 is QDP2 in the two-byte form. No item byte follows it, so the returned position equals
    // end while the header is still stored.
    const Bytes buffer = hex("02 00 12 34 00 05 01 07");
    auto headers = std::make_shared<HeaderMap>();
    EXPECT_EQ(GeneralProtocolHeader::parse(nullptr, buffer, 0, 8, headers), 8u);
    EXPECT_EQ(headers->count(QDP2), 1u);
}

TEST(ReceiveWalk, TypeWithoutClassEndsTheWalkAfterItsTag)
{
    // 0C is type 6, RSTP, which has a name but no header the walk can build. The walk stops at 7,
    // right behind that tag, and keeps the addressing header found before it.
    const Bytes buffer = hex("02 00 12 34 00 05 0C 06 02");
    auto headers = std::make_shared<HeaderMap>();
    test::LogCapture log(0);
    EXPECT_EQ(GeneralProtocolHeader::parse(nullptr, buffer, 0, 9, headers), 7u);
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "SubProtocol::parse invalid protocol type=6");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the line begins with this text.
    EXPECT_EQ(
        texts[1].rfind("Error parsing header: header=GenericProtocol type=RSTP, realtime=false, pos=7, buffer=", 0), 0u)
        << texts[1];
    EXPECT_EQ(headers->size(), 1u);
    EXPECT_EQ(headers->count(AP), 1u);
}

// One range for the walk, with the position it must return, the number of headers left in the map
// and the number of error lines.
struct BoundCase {
    const char* name;
    const char* bytes;
    unsigned start;
    unsigned end;
    unsigned returned;
    std::size_t stored;
    std::size_t errorLines;
};

TEST(ReceiveWalk, ReadsNothingOutsideItsRange)
{
    // A start at or behind end returns end, and a buffer shorter than end returns its own size;
    // both read nothing and log no error. A header cut by end returns the position behind its tag
    // and is not stored, even when the buffer itself holds the missing bytes. The 10 in the
    // third-address case makes the addressing header longer than its usual five bytes.
    const BoundCase cases[] = {
        {"start at end", kExample, 6, 6, 6, 0, 0},
        {"start past end", kExample, 9, 6, 6, 0, 0},
        {"buffer shorter than end", "02 00 12 34 00 05", 0, 9, 6, 0, 0},
        {"addressing header cut by end", "02 00 12 34 00 05", 0, 3, 1, 0, 1},
        {"third address cut by end", "02 10 12 34 00 05 00", 0, 7, 1, 0, 1},
        {"two-byte tag cut at end", "02 00 12 34 00 05 01 10", 0, 7, 7, 1, 1},
        {"transport header cut by end", "04 01", 0, 2, 1, 0, 1},
        {"service header cut by end", "01 10 40 00", 0, 4, 2, 0, 1},
        {"slot header cut by end", "0A 68 12 34", 0, 4, 1, 0, 1},
        {"whole range of ordinary headers", "02 00 12 34 00 05 08 00 00 00 03 E8", 0, 12, 12, 2, 0},
        {"walk from the middle", kExample, 6, 15, 13, 2, 0},
    };
    for (const auto& c : cases) {
        const Bytes buffer = hex(c.bytes);
        auto headers = std::make_shared<HeaderMap>();
        test::LogCapture log(0);
        EXPECT_EQ(GeneralProtocolHeader::parse(nullptr, buffer, c.start, c.end, headers), c.returned) << c.name;
        EXPECT_EQ(headers->size(), c.stored) << c.name;
        EXPECT_EQ(test::countStartingWith(log.Texts(), "Error parsing header: header="), c.errorLines) << c.name;
    }
}

TEST(ReceiveWalk, CutTwoByteTagShowsOnlyItsFirstByte)
{
    const Bytes buffer = hex("02 00 12 34 00 05 01");
    test::LogCapture log(0);
    EXPECT_EQ(GeneralProtocolHeader::parse(nullptr, buffer, 0, 7, nullptr), 7u);
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The tag starts at 6 and its form takes two bytes, so the logged position is 8, while the
    // returned one stays at end, 7.
    EXPECT_EQ(texts[0].rfind("Error parsing header: header=GenericProtocol type=Invalid, realtime=false, pos=8", 0), 0u)
        << texts[0];
}

TEST(ReceiveWalk, LaterHeaderOfATypeReplacesTheEarlierOne)
{
    // Two complete addressing headers stand before the data tag; the map has one entry per type,
    // so the second one's dest 2 and source 7 remain.
    const Bytes buffer = hex("02 00 00 01 00 05 02 00 00 02 00 07 06");
    auto headers = std::make_shared<HeaderMap>();
    EXPECT_EQ(GeneralProtocolHeader::parse(nullptr, buffer, 0, 13, headers), 13u);
    const auto ap = AddressingProtocolHeader::getHeader(*headers);
    ASSERT_TRUE(ap);
    EXPECT_EQ(ap->dest, 2u);
    EXPECT_EQ(ap->source, 7u);
}

TEST(ReceiveWalk, HeadersThatOwnTheRestOfTheRangeEndTheWalkAtEnd)
{
    // Transport with 20 data bytes; service with request id 255; reprogramming.
    const struct {
        const char* bytes;
        TavorinProtocol type;
        std::uint32_t length;
    } cases[] = {
        {"02 00 00 00 00 07 04 00 03 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13", RTFP, 22},
        {"02 00 00 00 00 07 01 10 41 00 FF 00 00 01 00", SACP, 7},
        {"02 00 00 00 00 07 01 11 21 01", RRP, 2},
    };
    for (const auto& c : cases) {
        const Bytes buffer = hex(c.bytes);
        auto headers = std::make_shared<HeaderMap>();
        const auto end = static_cast<unsigned>(buffer.size());
        EXPECT_EQ(GeneralProtocolHeader::parse(nullptr, buffer, 0, end, headers), end) << c.bytes;
        ASSERT_EQ(headers->count(c.type), 1u) << c.bytes;
        EXPECT_EQ(headers->at(c.type)->length, c.length) << c.bytes;
    }
}

TEST(ReceiveWalk, BuildsTheBufferDumpOnlyWhenTheLevelAdmitsIt)
{
    const Bytes buffer = hex(kExample);
    {
        test::LogCapture log(2);
        GeneralProtocolHeader::parse(nullptr, buffer, 0, 15, nullptr);
        EXPECT_EQ(test::countStartingWith(log.Texts(), "GeneralProtocolHeader::parse: [0,15) 02001234"), 1u);
    }
    test::LogCapture quiet(1);
    GeneralProtocolHeader::parse(nullptr, buffer, 0, 15, nullptr);
    EXPECT_TRUE(quiet.Texts().empty());
}

}  // namespace
}  // namespace tavorin
