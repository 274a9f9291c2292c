/*
 * Checks the simulated firmware loader by handing it messages directly, without frames or a
 * transport. Each call of Handle yields an optional reply and, for RunLoader, what should follow
 * it, while the loader keeps the lock, the target and the chunks received since the lock. The
 * checksum rule is pinned first by known values, and the verify tests then build on it to compare
 * what was sent with what the host claims.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/SimLoader.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

struct ChecksumCase {
    std::string text;
    std::uint16_t checksum;
};

class LoaderChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(LoaderChecksumTest, MatchesTheDevicesRule)
{
    const auto& text = GetParam().text;
    EXPECT_EQ(LoaderChecksum(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
              GetParam().checksum);
}

// Fixed results, so a change to the checksum rule fails here even if the loader and ImageChecksum
// change together and still agree with each other.
INSTANTIATE_TEST_SUITE_P(Golden, LoaderChecksumTest,
                         ::testing::Values(ChecksumCase{"abc", 0x17FF}, ChecksumCase{"123456789", 0xA915},
                                           ChecksumCase{"", 0}));

// Success has two forms: Return carries 1 for success and 0 for refusal, while ReturnCode carries
// 0 for success and an error code otherwise.
const LoaderReply ReturnOk{LoaderMessage::Return, 1};
const LoaderReply CodeOk{LoaderMessage::ReturnCode, 0};
const LoaderReply Mismatch{LoaderMessage::ReturnCode, SimLoader::ChecksumMismatch};


TEST(SimLoaderTest, AnswersWithTheDefaults)
{
    SimLoader loader;
    EXPECT_EQ(loader.Handle(LoaderMessage::LockFlash, {}).reply, CodeOk);
    EXPECT_TRUE(loader.Locked());
    EXPECT_EQ(loader.Handle(LoaderMessage::UnlockFlash, {}).reply, ReturnOk);
    EXPECT_FALSE(loader.Locked());
    // Replaces the usual ReturnCode reply to a lock by the other form of success.
    loader.SetReply(LoaderMessage::LockFlash, ReturnOk);
    EXPECT_EQ(loader.Handle(LoaderMessage::LockFlash, {}).reply, ReturnOk);
    // Return is itself a reply, so the loader doesn't answer it.
    EXPECT_FALSE(loader.Handle(LoaderMessage::Return, {1}).reply);
}

struct VerifyCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::vector<std::uint8_t>> checked;
    LoaderReply reply;
};

class SimLoaderVerifyTest : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(SimLoaderVerifyTest, ChecksTheDataSinceTheLock)
{
    SimLoader loader;
    // Sent before the lock, so these bytes must count neither in the chunks nor in the checksum.
    loader.Handle(LoaderMessage::FirmwareData, {9, 9, 9});
    loader.Handle(LoaderMessage::LockFlash, {});
    for (const auto& chunk : GetParam().sent) {
        EXPECT_EQ(loader.Handle(LoaderMessage::FirmwareData, chunk).reply, ReturnOk);
    }
    EXPECT_EQ(loader.Chunks(), GetParam().sent);
    // The checksum is taken over the image the host meant to send, which differs from the chunks
    // sent in the mismatch cases.
    EXPECT_EQ(loader.Handle(LoaderMessage::VerifyCRC, ImageChecksum(GetParam().checked)).reply, GetParam().reply);
}

const std::vector<std::uint8_t> First{1, 2, 3, 4}, Middle{0x10, 0x20}, Last{0xFF, 0, 0x7E};

// Reordered sends the same bytes as the whole image in another order and must still mismatch, so
// the check has to depend on order and not just on content.
INSTANTIATE_TEST_SUITE_P(Images, SimLoaderVerifyTest,
                         ::testing::Values(VerifyCase{"Whole", {First, Middle, Last}, {First, Middle, Last}, ReturnOk},
                                           VerifyCase{"MiddleLeftOut", {First, Last}, {First, Middle, Last}, Mismatch},
                                           VerifyCase{"Reordered", {First, Last, Middle}, {First, Middle, Last},
                                                      Mismatch},
                                           VerifyCase{"Empty", {}, {}, ReturnOk}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimLoaderTest, AChecksumOfAnotherSizeIsAMismatch)
{
    SimLoader loader;
    loader.Handle(LoaderMessage::LockFlash, {});
    // The checksum has 16 bits, so one byte and three bytes are both the wrong size and are
    // answered as a mismatch.
    EXPECT_EQ(loader.Handle(LoaderMessage::VerifyCRC, {0}).reply, Mismatch);
    EXPECT_EQ(loader.Handle(LoaderMessage::VerifyCRC, {0, 0, 0}).reply, Mismatch);
}

TEST(SimLoaderTest, TheMainLoaderRebootsASubComponentReportsLater)
{
    SimLoader loader;
    // No target has been set yet, so this runs the main loader: it asks for a reboot and announces
    // no later Return.
    auto main = loader.Handle(LoaderMessage::RunLoader, {1, 2});
    EXPECT_EQ(main.reply, ReturnOk);
    EXPECT_TRUE(main.reboot);
    EXPECT_FALSE(main.lateReturn);
    EXPECT_EQ(loader.Handle(LoaderMessage::SetTarget, {3}).reply, ReturnOk);
    EXPECT_EQ(loader.Target(), 3);
    // With target 3 set, the same message is answered at once, causes no reboot and announces a
    // second Return to come.
    auto sub = loader.Handle(LoaderMessage::RunLoader, {});
    EXPECT_EQ(sub.reply, ReturnOk);
    EXPECT_FALSE(sub.reboot);
    EXPECT_TRUE(sub.lateReturn);
}

TEST(SimLoaderTest, FaultsRefuseTheNthOrStaySilent)
{
    SimLoader loader;
    // Messages are counted by type: the two locks below don't use up the count for the firmware
    // data.
    loader.Faults(LoaderMessage::FirmwareData).refuseNth = 2;
    loader.Faults(LoaderMessage::LockFlash).refuseNth = 2;
    // Lock is answered with ReturnCode, so its refusal carries this code, while refused firmware
    // data is answered with Return 0.
    loader.Faults(LoaderMessage::LockFlash).refuseCode = 5;
    loader.Faults(LoaderMessage::UnlockFlash).silent = true;
    EXPECT_EQ(loader.Handle(LoaderMessage::LockFlash, {}).reply, CodeOk);
    EXPECT_EQ(loader.Handle(LoaderMessage::LockFlash, {}).reply, (LoaderReply{LoaderMessage::ReturnCode, 5}));
    EXPECT_EQ(loader.Handle(LoaderMessage::FirmwareData, {1}).reply, ReturnOk);
    EXPECT_EQ(loader.Handle(LoaderMessage::FirmwareData, {2}).reply, (LoaderReply{LoaderMessage::Return, 0}));
    EXPECT_EQ(loader.Handle(LoaderMessage::FirmwareData, {3}).reply, ReturnOk);
    // The refused chunk isn't kept, and the one after it is accepted again.
    EXPECT_EQ(loader.Chunks(), (std::vector<std::vector<std::uint8_t>>{{1}, {3}}));
    EXPECT_FALSE(loader.Handle(LoaderMessage::UnlockFlash, {}).reply);
}

}  // namespace
}  // namespace tavorin::sim::test
