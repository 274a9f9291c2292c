// Splitting a live recording by sample time: the writer reads the newest
// sample time of the link registered under its source name, which learns it
// from frames of the simulated node.
#include "io/logger/TvlogWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TvlogSupport.h"
#include "data/TransformSample.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "sim/SimDevice.h"
#include "support/FakeLink.h"
#include "support/TempDir.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr unsigned kNode = 5;
const std::wstring kLink = L"duration-link";

// A live link of the node: the fake link decodes into the transformer that
// the connection registry serves under the link's name.
class DurationSplit : public testing::Test {
protected:
    // The order matters. The registry and the link must share one transformer before anything is
    // fed, and the node's configuration must go in before the first data frame so that its samples
    // can be decoded.
    void SetUp() override
    {
        ConnectionHandler::AddConnection(kLink, transformer);
        link->SetTransformer(transformer);
        sim::SimNodeSpec spec;
        spec.address = kNode;
        spec.config = *test::accelerometerConfig();
        device.AddNode(spec);
        // The configuration frame is built by hand: an addressing header naming the node, a data
        // protocol header, then the configuration bytes as its content.
        HeaderMap headers;
        headers[AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, false, 0);
        headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
        feed(GeneralProtocolHeader::getBytes(headers), spec.config.GetBytes());
    }
    // The registry is static and would otherwise keep this transformer under the same name for the
    // next test.
    void TearDown() override { ConnectionHandler::RemoveConnection(kLink); }

    // The headers are taken by value because the items are appended to them before the link parses
    // the whole frame.
    void feed(Bytes bytes, const Bytes& items)
    {
        bytes.insert(bytes.end(), items.begin(), items.end());
        link->ParseFastMAC4(bytes, 0, static_cast<unsigned>(bytes.size()));
    }

    // The node's next data frame, sent as frame `frame`.
    void sendFrame(std::uint32_t frame)
    {
        const Bytes payload = device.NextDataPayload(kNode);
        auto headers = std::make_shared<HeaderMap>();
        // The parser returns where the headers end. They are written out again after the change,
        // and the bytes from that position on follow unaltered.
        const unsigned items =
            GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
        // The frame number is replaced because the sample time follows from it. This lets a test
        // jump over minutes without generating the frames in between.
        std::dynamic_pointer_cast<FrameEncapsulationHeader>(headers->at(FEP))->sn = frame;
        feed(GeneralProtocolHeader::getBytes(*headers), Bytes(payload.begin() + items, payload.end()));
    }

    test::TempDir dir;
    test::TableNodeSource nodes;
    std::shared_ptr<TransformSample> transformer = std::make_shared<TransformSample>(kLink, ConnectionType{});
    std::shared_ptr<test::FakeLink> link = test::FakeLink::Create(kLink);
    sim::SimDevice device{sim::SimDevice::Options{}};
};

TEST_F(DurationSplit, FirstWriteSixtySecondsLaterOpensTheNextPart)
{
    auto settings = test::tvlogSettings(dir.Path() / "run.tvlog", EXIST_AUTO_NUMBER);
    settings.fileSettings.maxDuration = 60;
    TvlogWriter writer(settings, kLink, 0, FlashFileItem(), DeviceInfo(0UL), true);

    double start = -1;
    unsigned splits = 0;
    for (std::uint32_t k = 0; k < 40; ++k) {
        // The gaps between frames grow: 1000, 1400, 2600, 4600 and so on. Writes therefore fall at
        // varying distances from the limit instead of meeting it in one regular pattern.
        sendFrame(1000 + k * k * 400);
        const double last = transformer->getLastTimestamp();
        ASSERT_GT(last, 0) << "the frame was not decoded";
        // The clock of a part starts with its first write, not when the file is opened, so the
        // expectation records the sample time at that moment.
        if (start < 0) {
            start = last;
        }
        const std::wstring before = writer.GetActiveFileName(0);
        writer.WriteToFile(test::packet(k), LogWriter::AppendOffset);
        const bool split = writer.GetActiveFileName(0) != before;
        // The limit is inclusive: a write at exactly 60 s after the part's start already splits.
        ASSERT_EQ(split, last - start >= 60) << "frame " << k << " at " << last << " s, part started at " << start;
        if (split) {
            // The new part's start is taken at its next write.
            start = -1;
            ++splits;
        }
    }
    // Two splits are needed to show that the duration is measured afresh for the second part.
    EXPECT_GE(splits, 2u);
}

// The frames still reach the registered link, but the writer was given another source name and
// finds no sample time there. Even with a limit of one second it must stay in its first file.
TEST_F(DurationSplit, SourceWithoutLiveLinkNeverSplits)
{
    auto settings = test::tvlogSettings(dir.Path() / "run.tvlog", EXIST_AUTO_NUMBER);
    settings.fileSettings.maxDuration = 1;
    TvlogWriter writer(settings, L"not-a-link", 0, FlashFileItem(), DeviceInfo(0UL), true);
    const std::wstring first = writer.GetActiveFileName(0);
    for (std::uint32_t k = 0; k < 20; ++k) {
        // Steps of 100000 frames are more than three times the largest gap in the test above,
        // which is 30800, so time certainly passes on the link.
        sendFrame(1000 + k * 100000);
        writer.WriteToFile(test::packet(k), LogWriter::AppendOffset);
    }
    EXPECT_EQ(writer.GetActiveFileName(0), first);
}

}  // namespace
}  // namespace tavorin
