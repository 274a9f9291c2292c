// The serial frame: checksums, building and finding frames.
#include "io/headers/SerialProtocolHeader.h"

#include <gtest/gtest.h>

#include <memory>

#include "WireBytes.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

// Exercises the serial frame from both ends: Create wraps headers and payload, the checksum
// functions inspect a finished frame, and Parse finds one in a receive buffer. Version 3 is 01 2F,
// the version, one length byte, the data, one checksum byte and 03; version 4 has two bytes each
// for length and checksum, so the data gains 6 or 8 bytes. The caller keeps the buffer and goes on
// from the position Parse returns.
std::shared_ptr<HeaderMap> noHeaders() { return std::make_shared<HeaderMap>(); }

// These headers take 13 bytes on the wire, a number the length limits tested below depend on.
std::shared_ptr<HeaderMap> exampleHeaders()
{
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(5, 0x1234, false, 0);
    (*headers)[FEP] = std::make_shared<FrameEncapsulationHeader>(1000, false, 0, 0);
    (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    return headers;
}

struct CreateCase {
    const char* name;
    std::shared_ptr<HeaderMap> headers;
    const char* payload;
    unsigned padding;
    ProtocolVersion version;
    const char* frame;
};

TEST(SerialFrame, CreateBuildsTheFrameAndItsFill)
{
    // In the example map row, 13 header bytes and 2 payload bytes give length 0F; 8 more make 23,
    // so one zero fills up to 24. Fill follows the 03 and is not part of the length. Padding 0 and
    // 1 both add nothing, and a null map acts like an empty one.
    const CreateCase cases[] = {
        {"v3", noHeaders(), "01 02 03", 4, PROTOCOL_VERSION_3, "01 2F 03 03 01 02 03 FA 03 00 00 00"},
        {"v4", noHeaders(), "01 02 03", 4, PROTOCOL_VERSION_4, "01 2F 04 00 03 01 02 03 FB FE 03 00"},
        {"v3 unfilled", noHeaders(), "01 02 03", 0, PROTOCOL_VERSION_3, "01 2F 03 03 01 02 03 FA 03"},
        {"v4 fill 1", noHeaders(), "01 02 03", 1, PROTOCOL_VERSION_4, "01 2F 04 00 03 01 02 03 FB FE 03"},
        {"example map", exampleHeaders(), "02 92", 4, PROTOCOL_VERSION_4,
         "01 2F 04 00 0F 02 00 12 34 00 05 08 00 00 00 03 E8 06 02 92 47 DD 03 00"},
        {"empty v3", noHeaders(), "", 4, PROTOCOL_VERSION_3, "01 2F 03 00 00 03 00 00"},
        {"empty v4", noHeaders(), "", 4, PROTOCOL_VERSION_4, "01 2F 04 00 00 00 00 03"},
        {"no map", nullptr, "", 0, PROTOCOL_VERSION_4, "01 2F 04 00 00 00 00 03"},
        {"twelve bytes need no fill", noHeaders(), "01 02 03 04", 4, PROTOCOL_VERSION_4,
         "01 2F 04 00 04 01 02 03 04 FB FA 03"},
        {"old version", noHeaders(), "01 02", 0, static_cast<ProtocolVersion>(2), "01 2F 02 01 02 03"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SerialHeader::Create(c.headers, hex(c.payload), c.padding, c.version), hex(c.frame)) << c.name;
    }
}

TEST(SerialFrame, CreateRefusesWhatTheLengthFieldCannotHold)
{
    test::LogCapture log(0);
    EXPECT_TRUE(SerialHeader::Create(noHeaders(), Bytes(256, 1), 4, PROTOCOL_VERSION_3).empty());
    EXPECT_EQ(SerialHeader::Create(noHeaders(), Bytes(255, 1), 0, PROTOCOL_VERSION_3).size(), 261u);
    EXPECT_EQ(SerialHeader::Create(noHeaders(), Bytes(256, 1), 0, PROTOCOL_VERSION_4).size(), 264u);
    // 13 header bytes plus 65523 make 65536, one more than two length bytes can hold; the next
    // call reaches exactly 65535.
    EXPECT_TRUE(SerialHeader::Create(exampleHeaders(), Bytes(65535 - 12, 1), 0, PROTOCOL_VERSION_4).empty());
    EXPECT_EQ(SerialHeader::Create(exampleHeaders(), Bytes(65535 - 13, 1), 0, PROTOCOL_VERSION_4).size(), 65543u);
    EXPECT_EQ(log.Texts().size(), 2u);
}

TEST(SerialFrame, ChecksumsOfZeroSumsAndOddPayloads)
{
    // The checksum is the negated sum of the data. Version 3 adds bytes modulo 256, so FF + 01
    // gives 0 and the checksum is 0 too. Version 4 adds big-endian 16-bit words, with an odd last
    // byte as the high half: 0102 + 0300 = 0402, and 10000 - 0402 = FBFE in hex. For version 1
    // both values are 0 and the check passes.
    const struct {
        const char* frame;
        unsigned sum;
        unsigned fcs;
    } cases[] = {
        {"01 2F 03 03 01 02 03 FA 03", 0x06, 0xFA},
        {"01 2F 04 00 03 01 02 03 FB FE 03", 0x0402, 0xFBFE},
        {"01 2F 03 02 FF 01 00 03", 0, 0},
        {"01 2F 04 00 02 FF FF 00 01 03", 0xFFFF, 0x0001},
        {"01 2F 04 00 02 00 00 00 00 03", 0, 0},
        {"01 2F 01 03 00 03", 0, 0},
    };
    for (const auto& c : cases) {
        // Only a pointer goes in, so the whole frame must be in memory: its extent can come only
        // from its own fields.
        const Bytes frame = hex(c.frame);
        EXPECT_EQ(SerialHeader::calcFCSsum(frame.data()), c.sum) << c.frame;
        EXPECT_EQ(SerialHeader::calcFCS(frame.data()), c.fcs) << c.frame;
        EXPECT_TRUE(SerialHeader::checkFCS(frame.data())) << c.frame;
    }
}

TEST(SerialFrame, HeaderText)
{
    const Bytes frame = hex("01 2F 04 00 03 01 02 03 FB FE 03");
    EXPECT_EQ(SerialHeader(frame.data()).toString(), L"SerialHeader , soh=1, stx=47, version=4, length=3");
}

// One Parse call and its expected results; payloadEnd is one past the last data byte, and version
// -1 is the unset value.
struct ParseCase {
    const char* name;
    const char* buffer;
    unsigned pos;
    unsigned returned;
    unsigned payloadStart;
    unsigned payloadEnd;
    int version;
};

TEST(SerialFrame, ParseFindsChecksAndSkipsFrames)
{
    // Getting pos itself back means waiting for more bytes, as in "header cut after garbage",
    // where 1 stays 1. Otherwise the result is where to go on: one byte further after a wrong
    // start, two when the closing 03 is absent, and behind the whole frame when its checksum is
    // wrong. Old versions can give a position past the end of the buffer, such as 24 with four
    // bytes there, so compare it with the size before indexing.
    const ParseCase cases[] = {
        {"v3", "01 2F 03 03 01 02 03 FA 03 00 00 00", 0, 9, 4, 7, 3},
        {"v4", "01 2F 04 00 03 01 02 03 FB FE 03 00", 0, 11, 5, 8, 4},
        {"v4 after fill", "00 00 01 2F 04 00 03 01 02 03 FB FE 03", 2, 13, 7, 10, 4},
        {"garbage before", "00 01 2F 04 00 03 01 02 03 FB FE 03", 0, 1, 0, 0, -1},
        {"no STX", "01 2E 04 00 03 01 02 03 FB FE 03", 0, 1, 0, 0, -1},
        {"one byte short", "01 2F 04 00 03 01 02 03 FB FE", 0, 0, 0, 0, 4},
        {"header cut", "01 2F 04 00", 0, 0, 0, 0, -1},
        {"header cut after garbage", "7F 01 2F", 1, 1, 0, 0, -1},
        {"wrong SOH in a short tail", "7F 7F 7F", 1, 2, 0, 0, -1},
        {"flipped payload byte", "01 2F 04 00 03 01 02 07 FB FE 03", 0, 11, 0, 0, 4},
        {"no ETX", "01 2F 04 00 03 01 02 03 FB FE 04", 0, 2, 0, 0, 4},
        {"version 0", "01 2F 00 05", 0, 24, 0, 0, -1},
        {"version 1", "01 2F 01 07 00", 0, 9, 0, 0, -1},
        {"version 2 further on", "00 01 2F 02 03", 1, 6, 0, 0, -1},
        {"version 5", "01 2F 05 00 03 01 02 03 FB FE 03", 0, 11, 0, 0, 5},
        {"empty v3", "01 2F 03 00 00 03 00 00", 0, 6, 4, 4, 3},
    };
    for (const auto& c : cases) {
        const Bytes buffer = hex(c.buffer);
        unsigned payloadStart = 0;
        unsigned payloadEnd = 0;
        auto version = PROTOCOL_VERSION_UNSET;
        test::LogCapture quiet(-1);
        EXPECT_EQ(SerialHeader::Parse(buffer, c.pos, payloadStart, payloadEnd, version), c.returned) << c.name;
        EXPECT_EQ(payloadStart, c.payloadStart) << c.name;
        EXPECT_EQ(payloadEnd, c.payloadEnd) << c.name;
        EXPECT_EQ(static_cast<int>(version), c.version) << c.name;
    }
}

TEST(SerialFrame, ParseYieldsThePayloadOnceTheMissingByteArrives)
{
    Bytes buffer = hex("01 2F 04 00 03 01 02 03 FB FE");
    unsigned payloadStart = 0;
    unsigned payloadEnd = 0;
    auto version = PROTOCOL_VERSION_UNSET;
    EXPECT_EQ(SerialHeader::Parse(buffer, 0, payloadStart, payloadEnd, version), 0u);
    // The first ten bytes must stay in the buffer after a 0, as the retry starts again at the
    // frame's first byte.
    buffer.push_back(0x03);
    EXPECT_EQ(SerialHeader::Parse(buffer, 0, payloadStart, payloadEnd, version), 11u);
    EXPECT_EQ(payloadStart, 5u);
    EXPECT_EQ(payloadEnd, 8u);
}

TEST(SerialFrame, ParseReportsBadFrames)
{
    const struct {
        const char* buffer;
        const char* line;
    } cases[] = {
        {"01 2F 04 00 03 01 02 07 FB FE 03", "Checksum not valid: pos=0, buffer [0,11) 012F0400"},
        {"01 2F 04 00 03 01 02 03 FB FE 04", "No EOH. header=SerialHeader , soh=1, stx=47, version=4, length=3, pos=0"},
        {"01 2F 05 00 03 01 02 03 FB FE 03", "checkFCS: Unknown protocol version=5"},
    };
    for (const auto& c : cases) {
        const Bytes buffer = hex(c.buffer);
        unsigned payloadStart = 0;
        unsigned payloadEnd = 0;
        auto version = PROTOCOL_VERSION_UNSET;
        test::LogCapture log(0);
        SerialHeader::Parse(buffer, 0, payloadStart, payloadEnd, version);
        EXPECT_EQ(test::countStartingWith(log.Texts(), c.line), 1u) << c.buffer;
    }
}

}  // namespace
}  // namespace tavorin
