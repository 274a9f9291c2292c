// What the simulated device streams, read back through the library's own
// decoder: the values it generated, sample for sample.
#include <gtest/gtest.h>

#include "data/ServiceResponseGetSerialNr.h"
#include "data/TransformSample.h"
#include "data/config/RadioConfig.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

// A type the decoder is told about at run time: its layout is registered through CustomChannelAdd
// in SetUp().
constexpr ConfigType kCustom = static_cast<ConfigType>(24);
constexpr unsigned kFrameSize = 4;
constexpr unsigned kValues = 3;

class SimRoundTrip : public SimDeviceFixture {
protected:
    const std::vector<unsigned> addresses{3, 5, 7};
    TransformSample ts{L"round trip", ConnectionType{}};
    // Kept for TearDown(), which needs the numbers to undo the registrations.
    std::vector<std::uint64_t> serials;
    // Decoded samples per node, in arrival order.
    std::map<unsigned, std::vector<Sample>> decoded;

    void SetUp() override
    {
        SimDevice::Options options;
        // The nodes stream from the first step without being started by a command. Recording is
        // off, as these tests read only what reaches the transport.
        options.streamAtOnce = true;
        options.record = false;
        Make(options);
        for (const unsigned address : addresses) {
            TavorinConfig config;
            auto radio = std::make_shared<RadioConfig>();
            radio->nSlots = 40;
            config.AddConfig(radio);
            auto sampling = std::make_shared<GlobalSamplingConfig>();
            sampling->frameSize = kFrameSize;
            config.AddConfig(sampling);
            SimNodeSpec node = Spec(address, config);
            // The channel layout must equal the one registered with the decoder below, or the
            // values would be cut at the wrong places.
            node.channels = {{0, Channel(16, kValues, kCustom)}};
            // Passed without a move, since the node's identity is still read below.
            device->AddNode(node);

            const auto& serial = node.identity.serial;
            const ServiceResponseGetSerialNr response(serial.data(), 0, static_cast<unsigned>(serial.size()));
            serials.push_back(response.serialNr);
            // Custom channels are registered by serial number, not by address, so the serial is
            // first read from the node's identity with the library's parser. The decoder then gets
            // the address, serial and configuration it needs before any frame is decoded.
            TransformSample::CustomChannelAdd(response.serialNr, 0, Channel(16, kValues, kCustom));
            ts.setSerialInfo(address, response);
            ts.updateConfig(address, std::make_shared<TavorinConfig>(config));
        }
    }
    void TearDown() override
    {
        // The registration is static, not part of `ts`, and would otherwise outlive the fixture
        // and reach later tests.
        for (const auto serial : serials) {
            TransformSample::CustomChannelRemove(serial, -1);
        }
    }

    void DecodeWhatWasSent()
    {
        DecodeDataFrames(transport->Take(), ts, [this](unsigned source, const std::vector<Sample>& samples) {
            auto& out = decoded[source];
            out.insert(out.end(), samples.begin(), samples.end());
        });
    }

    static double Expected(unsigned address, unsigned value, std::uint32_t sample)
    {
        // The generated 16-bit pattern is read as signed, as the decoder does: 0xFFFF becomes -1,
        // not 65535.
        return static_cast<std::int16_t>(PatternValue(address, 0, value, sample, 16));
    }
};

TEST_F(SimRoundTrip, ThousandFramesOfThreeNodesDecodeToTheGeneratedValues)
{
    // 334 steps of three nodes make 1002 frames, and 334 * 4 = 1336 samples per node.
    constexpr unsigned kSteps = 334;
    device->Step(kSteps);
    DecodeWhatWasSent();
    for (const unsigned address : addresses) {
        const auto& samples = decoded[address];
        ASSERT_EQ(samples.size(), kSteps * kFrameSize) << address;
        for (std::uint32_t k = 0; k < samples.size(); ++k) {
            const auto values = samples[k].custom.find(0);
            ASSERT_NE(values, samples[k].custom.end()) << address << "/" << k;
            ASSERT_EQ(values->second.size(), kValues) << address << "/" << k;
            for (unsigned v = 0; v < kValues; ++v) {
                ASSERT_EQ(values->second[v], Expected(address, v, k)) << address << "/" << k << "/" << v;
            }
            // Besides the values, the numbering must be gapless for each node, even though the
            // frames of three nodes are interleaved.
            ASSERT_EQ(samples[k].lostSamples, 0u) << address << "/" << k;
            if (k > 0) {
                ASSERT_EQ(samples[k].sampleNr, samples[k - 1].sampleNr + 1) << address << "/" << k;
            }
        }
    }
}

TEST_F(SimRoundTrip, TheSampleAfterADroppedFrameReportsTheLoss)
{
    device->Step(2);
    // The next data frame is node 3's: it never reaches the line.
    device->Faults().At(Direction::Send, FrameKind::Data).dropNext = 1;
    device->Step(2);
    DecodeWhatWasSent();

    const auto& dropped = decoded[3];
    // Node 3 sends four frames and the third is dropped, so 12 of its 16 samples arrive. Index 8
    // is then the first sample of the fourth frame: it reports 4 lost samples and carries the
    // value generated for sample 12.
    ASSERT_EQ(dropped.size(), 3 * kFrameSize);
    const Sample& after = dropped[2 * kFrameSize];
    EXPECT_EQ(after.lostSamples, kFrameSize);
    EXPECT_EQ(after.custom.at(0)[0], Expected(3, 0, 3 * kFrameSize));
    for (unsigned k = 0; k < dropped.size(); ++k) {
        // The loss is reported once, on the first sample after the gap, and not repeated on the
        // rest of that frame.
        if (k != 2 * kFrameSize) {
            EXPECT_EQ(dropped[k].lostSamples, 0u) << k;
        }
    }
    // Loss is counted per node: the others keep all 16 samples and report none.
    for (const unsigned address : {5u, 7u}) {
        ASSERT_EQ(decoded[address].size(), 4 * kFrameSize) << address;
        for (const Sample& sample : decoded[address]) {
            EXPECT_EQ(sample.lostSamples, 0u) << address;
        }
    }
}

}  // namespace
}  // namespace tavorin::sim::test
