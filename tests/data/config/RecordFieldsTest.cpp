// What the fixed-length records share: version checks and Q11 scales.
#include "data/config/RecordFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "RecordCases.h"
#include "data/config/IMAConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"

namespace tavorin {
namespace {

using namespace test;

// One unreadable record: the function that tries to read it, the message it must throw and the
// single line it must log.
struct VersionCase {
    const char* name;
    std::function<Refusal(const Bytes&)> read;
    Bytes bytes;
    std::string message;
    std::string logged;
};

TEST(RecordFields, UnsupportedVersionsAreLoggedAndRefused)
{
    // Each record is filled with one repeated byte, and the parentheses matter, as Bytes{12, 0x80}
    // would be just two bytes. The radio version sits in two bits, so 0x80 is 2 and 0xC0 is 3. The
    // status version has three, so 0x40 is already 2 and 0xE0 is 7.
    const VersionCase cases[] = {
        {"radio 2", refusalOf<RadioConfig, Bytes>, Bytes(12, 0x80), "Unsupported radio configuration version",
         "Unsupported radio configuration version: 2, max=1"},
        {"radio 3", refusalOf<RadioConfig, Bytes>, Bytes(12, 0xC0), "Unsupported radio configuration version",
         "Unsupported radio configuration version: 3, max=1"},
        {"status 2", refusalOf<StatusConfig, Bytes>, Bytes(6, 0x40), "Unsupported status configuration version",
         "Unsupported status configuration version: 2, max=1"},
        {"status 7", refusalOf<StatusConfig, Bytes>, Bytes(6, 0xE0), "Unsupported status configuration version",
         "Unsupported status configuration version: 7, max=1"},
        {"IMA 2", refusalOf<IMAConfig, Bytes>, Bytes(8, 0x80), "Unsupported IMA configuration version",
         "Unsupported IMA configuration version: 2, max=1"},
        {"RTC 3", refusalOf<RTCConfig, Bytes>, Bytes(8, 0xC0), "Unsupported RTC configuration version",
         "Unsupported RTC configuration version: 3, max=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Refusal refusal = c.read(c.bytes);
        EXPECT_EQ(refusal.message, c.message);
        EXPECT_EQ(refusal.logged, std::vector<std::string>{c.logged});
    }
}

TEST(RecordFields, ScalesInQ11)
{
    struct Case {
        float scale;
        Bytes bytes;
        float readBack;
    };
    // Q11 means the value times 2048 in a signed 16-bit number, high byte first: 0.5 is 1024 or
    // 0x0400, and -16 is -32768 or 0x8000. For -0.0004 the product is about -0.82, which is cut to
    // 0.
    const Case cases[] = {
        {1.0f, {0x08, 0x00}, 1.0f},          {0.5f, {0x04, 0x00}, 0.5f},
        {-1.0f, {0xF8, 0x00}, -1.0f},        {-16.0f, {0x80, 0x00}, -16.0f},
        {kHighestScale, {0x7F, 0xFF}, 15.99951171875f},
        {0.00048828125f, {0x00, 0x01}, 0.00048828125f},
        {-0.0004f, {0x00, 0x00}, 0.0f},  // truncated toward zero
    };
    for (const auto& c : cases) {
        Bytes bytes(2, 0);
        writeScale(bytes.data(), c.scale);
        EXPECT_EQ(bytes, c.bytes) << c.scale;
        // Reads the expected bytes and not the ones just written, so a fault shared by both
        // directions cannot cancel out. Multiples of 1/2048 in this range are exact floats, which
        // allows a plain comparison.
        EXPECT_EQ(readScale(c.bytes.data()), c.readBack) << c.scale;
    }
    EXPECT_LT(kHighestScale, 16.0f);
    // The limit is the last float below 16. 16 itself would give 32768, one more than 16 signed
    // bits can hold.
    EXPECT_EQ(std::nextafter(kHighestScale, 16.0f), 16.0f);
}

}  // namespace
}  // namespace tavorin
