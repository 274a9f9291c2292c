/*
 * Drives a simulated node through firmware reprogramming and reboots, and checks each answer byte
 * for byte. The fixture adds node 5, wraps a loader message in a reliable transport frame and
 * hands back the reply that follows the transport's acknowledgement. Time is the fixture's `now`:
 * tests move it by hand and call Tick() to let the device send what has come due, so no test waits
 * in real time. The last test leaves the device out and parses a built version answer with the
 * library's own class.
 */
#include <gtest/gtest.h>

#include "data/command/ServiceCommands.h"
#include "data/ServiceResponseGetVersion.h"
#include "io/headers/RRPHeader.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

// The last two bytes are the loader's message and its value: a configured reply of {Return, 1}
// ends in 20 01, while the default lock answer ends in 21 00.
const char* const kReturnOk = "02 00 00 00 00 05 01 11 20 01";

class SimReprogramTest : public SimDeviceFixture {
protected:
    // Make() has to come first because it provides the device that the node is added to. The 500
    // ms and the identity 77 are what the sub-component and main loader tests below measure
    // against.
    void SetUp() override
    {
        Make();
        auto node = Spec(5);
        node.subLoaderMs = 500;
        node.identityAfterReboot = NodeIdentity::Node(77, 5);
        device->AddNode(std::move(node));
    }

    static std::vector<std::uint8_t> Message(ReprogrammingProtocolType type, const std::vector<std::uint8_t>& payload)
    {
        return Carried(std::make_shared<RemoteReprogrammingProtocolHeader>(type, 0), payload);
    }

    // The answer to one reliable reprogramming message, after the
    // transport's acknowledgement.
    std::vector<std::uint8_t> Send(ReprogrammingProtocolType type, const std::vector<std::uint8_t>& payload = {})
    {
        // The number is raised before use, so the first message carries 1 and each later one a
        // fresh number. Tests that build their own frames must raise the same counter.
        const auto answers = Exchange(TransportFrame(5, Message(type, payload), true, ++seqID));
        EXPECT_EQ(2u, answers.size());
        // A wrong count returns an empty vector, so the caller's comparison fails instead of
        // indexing past the end.
        if (answers.size() != 2) {
            return {};
        }
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(nullptr, answers[0], 0, static_cast<unsigned>(answers[0].size()), headers);
        EXPECT_EQ(1u, headers->count(RTFP));
        return answers[1];
    }

    std::uint8_t seqID = 0;
};

TEST_F(SimReprogramTest, TheLockIsAnsweredWithTheConfiguredReply)
{
    EXPECT_EQ(Hex("02 00 00 00 00 05 01 11 21 00"), Send(LOCK_FLASH));
    device->Loader(5).SetReply(LoaderMessage::LockFlash, {LoaderMessage::Return, 1});
    EXPECT_EQ(Hex(kReturnOk), Send(LOCK_FLASH));
}

struct ImageCase {
    const char* name;
    std::vector<unsigned> sent;
    std::vector<std::uint8_t> reply;
};

class SimImageTest : public SimReprogramTest, public ::testing::WithParamInterface<ImageCase> {};

// Locks, sends the chosen chunks, then asks for verification with the checksum of the full image.
// The reply therefore depends on whether the loader has gathered the same bytes since the lock.
TEST_P(SimImageTest, TheChecksumCoversTheChunksSinceTheLock)
{
    const std::vector<std::vector<std::uint8_t>> chunks = {
        std::vector<std::uint8_t>(1800, 0x5A), std::vector<std::uint8_t>(1800, 0xC3), {1, 2, 3}};
    Send(LOCK_FLASH);
    for (unsigned k : GetParam().sent) {
        std::vector<std::vector<std::uint8_t>> answers;
        // The range expression is evaluated once, so all fragments of a chunk share one sequence
        // number and the next chunk gets the next one. Answers to the separate fragments are
        // collected, but only the last must be the loader's OK.
        for (const auto& frame : FragmentFrames(5, Message(FIRMWARE_DATA, chunks[k]), true, ++seqID, 229)) {
            for (auto& payload : Exchange(frame)) {
                answers.push_back(std::move(payload));
            }
        }
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(Hex(kReturnOk), answers.back());
    }
    // The checksum covers all three chunks whatever was sent. With {0, 2} the loader lacks the
    // middle 1800 bytes, so it answers 21 02 instead of 20 01.
    const auto answer = Send(VERIFY_CRC, ImageChecksum(chunks));
    // Guards the `end() - 2` below, since Send() can return an empty vector.
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(GetParam().reply, std::vector<std::uint8_t>(answer.end() - 2, answer.end()));
    const auto records = device->LoaderRecords();
    // One record for the lock, one for the verification and one per chunk, however many frames a
    // chunk took: 3 + 2 = 5 for the whole image, 2 + 2 = 4 without the middle.
    ASSERT_EQ(GetParam().sent.size() + 2, records.size());
    EXPECT_EQ(LoaderMessage::VerifyCRC, records.back().type);
    EXPECT_EQ(now, records.back().time);
}

INSTANTIATE_TEST_SUITE_P(Images, SimImageTest,
                         ::testing::Values(ImageCase{"Whole", {0, 1, 2}, {0x20, 0x01}},
                                           ImageCase{"MiddleLeftOut", {0, 2}, {0x21, 0x02}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimReprogramTest, TheMainLoaderRebootsTheNodeForItsBootTime)
{
    // No target was set, so this starts the main loader. Send() still expects both answers: the
    // reply goes out although the node is rebooting right afterwards.
    Send(RUN_LOADER, {1, 2, 3});
    EXPECT_TRUE(device->Rebooting(5));
    EXPECT_TRUE(Exchange(ServiceFrame(5, SERVICE_DEVICE, 3)).empty());
    // Pins the edge of the 2000 ms boot time: silent at 1999, answering again at 2000.
    now += 1999;
    EXPECT_TRUE(Exchange(ServiceFrame(5, SERVICE_DEVICE, 3)).empty());
    now += 1;
    EXPECT_FALSE(device->Rebooting(5));
    const auto version = Exchange(ServiceFrame(5, SERVICE_DEVICE, 3));
    ASSERT_EQ(1u, version.size());
    const auto expected = NodeIdentity::Node(77, 5).version;
    // Compares from the back, because the version bytes end the answer and the headers before them
    // don't matter here. The new identity shows that the reboot swapped it in.
    EXPECT_TRUE(std::equal(expected.rbegin(), expected.rend(), version[0].rbegin()));
}

TEST_F(SimReprogramTest, ARebootForgetsTheLoadersLockDataAndTarget)
{
    Send(LOCK_FLASH);
    Send(SET_TARGET, {2});
    Send(FIRMWARE_DATA, {1, 2, 3});
    // Shows that the lock was really held, so that its absence below is the reboot's doing.
    ASSERT_TRUE(device->Loader(5).Locked());
    device->Receive(CommandFrame(5, std::make_shared<ServiceRebootRequest>()));
    // The clock has not moved: the loader's state goes with the request, not at the end of the
    // boot time.
    EXPECT_FALSE(device->Loader(5).Locked());
    EXPECT_TRUE(device->Loader(5).Chunks().empty());
    EXPECT_EQ(0u, device->Loader(5).Target());
}

// With target 2 the loader acknowledges the start at once and the node stays up. The completion
// report comes unasked after subLoaderMs, and only once.
TEST_F(SimReprogramTest, ASubComponentsLoaderReportsDoneLater)
{
    Send(SET_TARGET, {2});
    EXPECT_EQ(Hex(kReturnOk), Send(RUN_LOADER));
    EXPECT_FALSE(device->Rebooting(5));
    device->Tick();
    EXPECT_TRUE(transport->Take().empty());
    now += 500;
    device->Tick();
    const auto report = ParseFrames(transport->Take()).payloads;
    ASSERT_EQ(1u, report.size());
    EXPECT_EQ(Hex(kReturnOk), report[0]);
    device->Tick();
    EXPECT_TRUE(transport->Take().empty());
}

// Uses the base fixture directly, so node 5 is not there already and can be added here as a routed
// node.
TEST_F(SimDeviceFixture, ARoutedNodeRebootsWhileItsGatewayAnswers)
{
    Make();
    auto gateway = Spec(0x8001);
    gateway.identity = NodeIdentity::Gateway(1);
    device->AddNode(std::move(gateway));
    auto node = Spec(5);
    node.routed = true;
    device->AddNode(std::move(node));
    device->Receive(CommandFrame(5, std::make_shared<ServiceRebootRequest>()));
    EXPECT_TRUE(Exchange(ServiceFrame(5, SERVICE_DEVICE, 3)).empty());
    // The reboot concerns node 5 alone; the gateway keeps answering meanwhile.
    EXPECT_EQ(1u, Exchange(ServiceFrame(0x8001, SERVICE_DEVICE, 3)).size());
    device->Tick();
    now += 2000;
    EXPECT_EQ(1u, Exchange(ServiceFrame(5, SERVICE_DEVICE, 3)).size());
}

TEST_F(SimReprogramTest, ADelayedReplyFollowsTheAcknowledgementLater)
{
    device->Loader(5).Faults(LoaderMessage::UnlockFlash).delayMs = 700;
    const auto carried = Message(UNLOCK_FLASH, {});
    // One answer instead of Send()'s two: the acknowledgement is immediate and only the loader's
    // reply is held back.
    EXPECT_EQ(1u, Exchange(TransportFrame(5, carried, true, ++seqID)).size());
    now += 699;
    device->Tick();
    EXPECT_TRUE(transport->Take().empty());
    now += 1;
    device->Tick();
    const auto later = ParseFrames(transport->Take()).payloads;
    ASSERT_EQ(1u, later.size());
    EXPECT_EQ(Hex(kReturnOk), later[0]);
    const auto frames = device->Frames();
    ASSERT_FALSE(frames.empty());
    // The frame is recorded with the time it went out, 700 ms after the request, not with the time
    // of the request.
    EXPECT_EQ(now, frames.back().time);
}

TEST_F(SimReprogramTest, ARebootRequestSilencesTheNodeForItsBootTime)
{
    device->Receive(CommandFrame(5, std::make_shared<ServiceRebootRequest>()));
    EXPECT_TRUE(device->Rebooting(5));
    now += 2000;
    EXPECT_FALSE(device->Rebooting(5));
}

}  // namespace
}  // namespace tavorin::sim::test

namespace tavorin::sim::test {
namespace {

TEST(SimIdentityTest, TheVersionAnswerCarriesTheFirmwareAndItsEntries)
{
    FirmwareIdentity firmware;
    firmware.hardwareID = 0x25;
    firmware.revision = 2;
    firmware.firmwareID = 7;
    firmware.pcaNumber = 0xABCDEF;
    firmware.version = {1, 6, 4};
    // The version string takes its build part from the first entry, up to the dash: "build7-x" is
    // read back as "+build7". Empty strings in the other entries must not shift the fields after
    // them.
    firmware.entries = {{0, {1, 6, 4}, "main", "build7-x", "opt"},
                        {3, {0, 0, 0}, "radio.A1B2C3", "", ""},
                        {4, {2, 1, 0}, "radio", "", ""}};
    const auto payload = NodeIdentity::Firmware(firmware, 5).version;
    const ServiceResponseGetVersion version(payload.data(), 0, static_cast<unsigned>(payload.size()));
    EXPECT_EQ(0x25u, static_cast<unsigned>(version.hardwareID));
    EXPECT_EQ(2u, static_cast<unsigned>(version.hardwareRevisionID));
    EXPECT_EQ(7u, version.firmwareID);
    EXPECT_EQ(0xABCDEFu, version.hardwarePCANumber);
    EXPECT_EQ(L"v1.6.4+build7", version.GetVersionString());
    ASSERT_EQ(3u, version.extended.size());
    EXPECT_EQ(L"radio.A1B2C3", version.extended[1].name);
    EXPECT_EQ(4u, version.extended[2].type);
    EXPECT_EQ(L"opt", version.extended[0].options);
}

}  // namespace
}  // namespace tavorin::sim::test
