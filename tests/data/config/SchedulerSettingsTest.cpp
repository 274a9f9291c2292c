/*
 * Checks the four-byte scheduler payload and its text form against each other. Payload bytes are
 * read at an offset into the record's fields and written back, which fixes the bit layout and
 * which bits are dropped. Short input has to fail with one exception message and one more detailed
 * log line. The text tests cover the round trip, the defaults that differ from those of a fresh
 * object, and the point at which values that are too large get cut.
 */
#include "data/config/SchedulerSettings.h"

#include <boost/program_options.hpp>

#include "PayloadTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

TEST(SchedulerSettings, Bytes)
{
    // The second byte packs two fields: 0x4F is 01 001111, so the recurrence is 1 and the interval
    // 15, while 0xFF gives their maxima 3 and 63. Only bit 0 of the first byte counts, so 0xFE
    // reads as disabled and is written as 0x00. The last byte is kept as read, as 0x7E shows.
    const struct {
        Bytes bytes;
        bool enabled;
        unsigned recurrence;
        unsigned interval;
        unsigned duration;
        Bytes written;
    } cases[] = {
        {{0x01, 0x4F, 0x0A, 0x00}, true, 1, 15, 10, {0x01, 0x4F, 0x0A, 0x00}},
        {{0xFE, 0xFF, 0xFF, 0x7E}, false, 3, 63, 255, {0x00, 0xFF, 0xFF, 0x7E}},
    };
    for (const auto& c : cases) {
        const auto scheduler = test::readPayload<SchedulerSettings>(c.bytes);
        EXPECT_EQ(scheduler.enableScheduler, c.enabled);
        EXPECT_EQ(scheduler.wakeupIntervalRecurrence, c.recurrence);
        EXPECT_EQ(scheduler.statusWakeupInterval, c.interval);
        EXPECT_EQ(scheduler.statusWakeupDuration, c.duration);
        EXPECT_EQ(test::payloadBytes(scheduler), c.written);
    }
    EXPECT_EQ(test::payloadBytes(SchedulerSettings()), (Bytes{0, 0, 0, 0}));
    // Behind a revision-0 header padded to 8 bytes.
    EXPECT_EQ(test::readPayload<SchedulerSettings>({0x02, 0x03, 0x01, 0x4F, 0x0A, 0x00, 0x00, 0x00}, 2)
                  .statusWakeupInterval,
              15);
}

TEST(SchedulerSettings, TooSmall)
{
    // The check has to compare what remains behind the offset, not the whole length: four bytes at
    // offset 2 leave only two. In the last case the offset lies beyond the end, where an unsigned
    // length minus offset, 1 - 3, would wrap to a huge number.
    const struct {
        Bytes bytes;
        unsigned offset;
        const char* line;
    } cases[] = {
        {{0x01, 0x03, 0x01, 0x4F}, 2, "Payload too small: required=4, offset=2, length=4"},
        {{}, 0, "Payload too small: required=4, offset=0, length=0"},
        {{0x01}, 3, "Payload too small: required=4, offset=3, length=1"},
    };
    for (const auto& c : cases) {
        test::LogCapture log(-1);
        // The caller gets a fixed message, while the sizes and the offset appear only in the log.
        EXPECT_EQ(test::errorOf([&] { test::readPayload<SchedulerSettings>(c.bytes, c.offset); }),
                  "Scheduler payload too small");
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
    }
}

TEST(SchedulerSettings, TextForm)
{
    SchedulerSettings scheduler;
    scheduler.enableScheduler = true;
    scheduler.wakeupIntervalRecurrence = 1;
    scheduler.statusWakeupInterval = 15;
    scheduler.statusWakeupDuration = 10;
    EXPECT_EQ(narrow(scheduler.ToString()),
              "SchedulerSettings --enableScheduler=true --wakeupIntervalRecurrence=1 --statusWakeupInterval=15 "
              "--statusWakeupDuration=10 --reserved=0");
    // The round trip holds because ToString also writes the reserved byte. Without that key,
    // reading would set it to 255 and the texts would differ.
    EXPECT_EQ(SchedulerSettings(scheduler.ToString()).ToString(), scheduler.ToString());
    EXPECT_TRUE(scheduler.ToSimpleString().empty());

    // The text's default of the reserved byte is not the object's.
    const SchedulerSettings bare(L"SchedulerSettings");
    EXPECT_FALSE(bare.enableScheduler);
    EXPECT_EQ(bare.reserved, 255);

    // Values beyond their bits are cut when written.
    const SchedulerSettings wide(L"S --wakeupIntervalRecurrence=5 --statusWakeupInterval=70 --statusWakeupDuration=300");
    EXPECT_EQ(wide.statusWakeupDuration, 44);
    EXPECT_EQ(test::payloadBytes(wide), (Bytes{0x00, 0x46, 0x2C, 0xFF}));

    test::LogCapture log(-1);
    EXPECT_EQ(test::errorOf([] { SchedulerSettings(L"S --statusWakeupInterval=abc"); })
                  .rfind("SchedulerSettings exception: ", 0),
              0u);
    std::ostringstream printed;
    printed << SchedulerSettings::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("Scheduler Settings:", 0), 0u);
}

}  // namespace
}  // namespace tavorin
