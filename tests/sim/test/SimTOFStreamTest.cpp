// The time-of-flight stream of a simulated node, read back through the
// library's own decoder: one sensor group's zone readings per sample under
// the descriptor's sampling channel, the sample counter one up per sample.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/ServiceResponseGetSerialNr.h"
#include "data/TransformSample.h"
#include "data/config/RadioConfig.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

constexpr unsigned kTOFStreamNode = 5;
constexpr unsigned kTOFStreamFrameSize = 4;

class SimTOFStream : public SimDeviceFixture {
protected:
    // Built anew by each Start(), because the decoder is tied to one configuration and must not
    // carry sample numbering from one case to the next.
    std::unique_ptr<TransformSample> ts;

    // Node 5 streaming with the ToF descriptor of `settings`, known to the decoder.
    void Start(const TOFStreamSettings& settings)
    {
        SimDevice::Options options;
        options.streamAtOnce = true;
        Make(options);
        ts = std::make_unique<TransformSample>(L"tof stream", ConnectionType{});
        TavorinConfig config;
        config.AddConfig(std::make_shared<RadioConfig>());
        auto sampling = std::make_shared<GlobalSamplingConfig>();
        sampling->frameSize = kTOFStreamFrameSize;
        config.AddConfig(sampling);
        // The same configuration goes to the node and to the decoder, so both work from one
        // descriptor.
        config.AddConfig(TOFRecord(settings));
        const SimNodeSpec node = Spec(kTOFStreamNode, config);
        device->AddNode(node);
        const auto& serial = node.identity.serial;
        // Serial and configuration must be known under the node's address before Decode() runs.
        ts->setSerialInfo(kTOFStreamNode,
                         ServiceResponseGetSerialNr(serial.data(), 0, static_cast<unsigned>(serial.size())));
        ts->updateConfig(kTOFStreamNode, std::make_shared<TavorinConfig>(config));
    }

    std::vector<Sample> Decode()
    {
        std::vector<Sample> decoded;
        // The source address is ignored, as node 5 is the only one streaming.
        DecodeDataFrames(transport->Take(), *ts, [&decoded](unsigned, const std::vector<Sample>& samples) {
            decoded.insert(decoded.end(), samples.begin(), samples.end());
        });
        return decoded;
    }
};

TEST_F(SimTOFStream, EverySampleCarriesOneGroupOfZoneReadingsOnTheSamplingChannel)
{
    struct Case {
        const char* name;
        TOFStreamSettings settings;
        std::size_t values;
    };
    // The last number is the count of readings in one sample, covering one group only: two sensors
    // of 4 x 4 zones give 2 * 16 = 32, although there are two groups.
    const std::vector<Case> cases{
        {"interlaced, 8 x 8", {9, 16, 4, 4, 1, 1}, 64},
        {"two groups of two, 4 x 4", {12, 16, 4, 2, 1, 0}, 32},
        {"packed", {7, 16, 2, 0, 1, 1}, 128},
    };
    // A failed ASSERT leaves the whole test, so the cases after it do not run; the traces name the
    // case and sample.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.settings);
        device->Step(5);
        const std::vector<Sample> samples = Decode();
        // Five steps of one frame with 4 samples each: 20 samples per case.
        ASSERT_EQ(samples.size(), 5 * kTOFStreamFrameSize);
        for (std::uint32_t k = 0; k < samples.size(); ++k) {
            SCOPED_TRACE(k);
            const auto found = samples[k].custom.find(c.settings.samplingChannel);
            ASSERT_NE(found, samples[k].custom.end());
            ASSERT_EQ(found->second.size(), c.values);
            for (unsigned zone = 0; zone < c.values; ++zone) {
                // The expected reading is computed from the sample index, which starts at 0 in
                // each case. This relies on Start() setting up the stream afresh.
                ASSERT_EQ(found->second[zone], TOFZoneReading(kTOFStreamNode, zone, k, c.settings.wordSize)) << zone;
            }
            // Only the step between neighbours is checked, so the counter may start at any number.
            if (k > 0) {
                EXPECT_EQ(samples[k].sampleNr, samples[k - 1].sampleNr + 1);
            }
        }
    }
}

}  // namespace
}  // namespace tavorin::sim::test
