// The records of the own binary log built by the connection layer.
#include "io/ConnectionHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/Bytes.h"
#include "headers/WireBytes.h"
#include "io/headers/SubProtocolHeader.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

struct RecordCase {
    const char* name;
    // A function instead of a finished record, so that the building runs inside the test and not
    // while the cases are being registered.
    std::function<Bytes()> build;
    // Compared from the start of the record.
    std::string expected;
};

class RecordBuilder : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordBuilder, FramesTheBody)
{
    const Bytes record = GetParam().build();
    const Bytes expected = hex(GetParam().expected);
    // The range taken from the record below must not reach past its end.
    ASSERT_GE(record.size(), expected.size());
    // The length is the first 32 bits, high byte first, and it includes its own four bytes.
    EXPECT_EQ(record.size(), utils::getUnsigned(record.data(), 32)) << "the length field counts the whole record";
    EXPECT_EQ(Bytes(record.begin(), record.begin() + static_cast<long>(expected.size())), expected);
}

// Long enough to need the second length byte: 300 + 5 = 305 = 0x131.
const Bytes kBody300(300, 0x5A);

// A record is a four-byte length, one type byte, then header and payload: three body bytes give 4
// + 1 + 3 = 8. The routed and unrouted rows differ in the 20 or 00 after the first body byte.
// QDP_Encap gets no protocol byte, so its record has 0x13 bytes, one fewer than the 0x14 of the
// rows above it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordBuilder,
    testing::Values(
        RecordCase{"HeaderOnly",
                   [] { return ConnectionHandler::CreateFlashDumpStr(hex("AA BB CC"), {}, FLASH_FILE_PROTOCOL_MESSAGE); },
                   "00 00 00 08 02 AA BB CC"},
        RecordCase{"Empty", [] { return ConnectionHandler::CreateFlashDumpStr({}, FLASH_FILE_SOURCE_INFO); },
                   "00 00 00 05 03"},
        RecordCase{"LongBody",
                   [] { return ConnectionHandler::CreateFlashDumpStr(kBody300, FLASH_FILE_PROTOCOL_MESSAGE); },
                   "00 00 01 31 02 5A"},
        RecordCase{"HeaderThenPayload",
                   [] {
                       return ConnectionHandler::CreateFlashDumpStr(hex("01"), hex("02 03"), FLASH_FILE_NODE_CONFIG);
                   },
                   "00 00 00 08 04 01 02 03"},
        RecordCase{"HeaderThenPartOfABuffer",
                   [] {
                       // The numbers 1 and 3 are a start and an exclusive end, which select 02 03
                       // out of the four bytes.
                       return ConnectionHandler::CreateFlashDumpStr(hex("AA"), hex("01 02 03 04"), 1, 3,
                                                                    FLASH_FILE_PROTOCOL_MESSAGE);
                   },
                   "00 00 00 08 02 AA 02 03"},
        RecordCase{"RoutedQDP",
                   [] { return ConnectionHandler::CreateFlashDumpStr(0x1234, 7, true, QDP, hex("01 02")); },
                   "00 00 00 14 02 02 20 00 00 12 34 08 00 00 00 00 07 06 01 02"},
        RecordCase{"UnroutedQDP2",
                   [] { return ConnectionHandler::CreateFlashDumpStr(0x1234, 7, false, QDP2, hex("01 02")); },
                   "00 00 00 14 02 02 00 00 00 12 34 08 00 00 00 00 07 0E 01 02"},
        RecordCase{"ProtocolOutsideTheOrderIsLeftOut",
                   [] { return ConnectionHandler::CreateFlashDumpStr(0x1234, 7, true, QDP_Encap, hex("01 02")); },
                   "00 00 00 13 02 02 20 00 00 12 34 08 00 00 00 00 07 01 02"}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(RecordBuilderSize, LengthFieldCountsTheWholeRecord)
{
    const Bytes record = ConnectionHandler::CreateFlashDumpStr(kBody300, FLASH_FILE_PROTOCOL_MESSAGE);
    EXPECT_EQ(record.size(), 305u);
    // The parameterized cases compare only a prefix; this checks the whole body behind the five
    // bytes of length and type.
    EXPECT_EQ(Bytes(record.begin() + 5, record.end()), kBody300);
}

}  // namespace
}  // namespace tavorin
