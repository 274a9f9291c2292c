// A simulated node's GNSS stream, read back through the library's own
// decoder: fixes dated in 2024 at the stream's pace, across a minute's end,
// with the position moving and the navigation valid from the chosen fix on.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "data/ServiceResponseGetSerialNr.h"
#include "data/TransformSample.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

constexpr unsigned kGnssNode = 5;
// Each step sends one frame of two fixes, so the two steps of the test give four samples.
constexpr unsigned kGnssFrameSize = 2;

// Pairs a node that streams GNSS fixes with a decoder that was told the same serial number and
// configuration. The decoder reads the samples by that configuration, so a change to one side has
// to be made on both.
class SimGnssStream : public SimDeviceFixture {
protected:
    TransformSample ts{L"gnss stream", ConnectionType{}};

    void SetUp() override
    {
        SimDevice::Options options;
        options.streamAtOnce = true;
        options.record = false;
        Make(options);
        TavorinConfig config;
        config.AddConfig(std::make_shared<RadioConfig>());
        auto sampling = std::make_shared<GlobalSamplingConfig>();
        sampling->frameSize = kGnssFrameSize;
        config.AddConfig(sampling);
        auto receiver = std::make_shared<GPSConfiguration>();
        receiver->gpsVersion = 1;
        receiver->gpsType = 1;
        receiver->instanceMask = 1;
        receiver->samplingChannel = 0;
        auto descriptor = std::make_shared<OtherAxisConfig>(2, 1, 0);
        descriptor->specificSensorSettings = receiver;
        // The receiver settings reach the node nested three deep: inside an axis descriptor,
        // inside a sensor record of the other-axis kind, inside the configuration.
        auto otherAxis = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
        otherAxis->descriptors = {descriptor};
        config.AddConfig(otherAxis);
        const SimNodeSpec node = Spec(kGnssNode, config);
        device->AddNode(node);
        const auto& serial = node.identity.serial;
        ts.setSerialInfo(kGnssNode, ServiceResponseGetSerialNr(serial.data(), 0, static_cast<unsigned>(serial.size())));
        ts.updateConfig(kGnssNode, std::make_shared<TavorinConfig>(config));
    }

    // Takes the frames sent so far off the transport and joins their samples in order, so a second
    // call sees only what was sent in between.
    std::vector<Sample> Decode()
    {
        std::vector<Sample> decoded;
        DecodeDataFrames(transport->Take(), ts, [&decoded](unsigned, const std::vector<Sample>& samples) {
            decoded.insert(decoded.end(), samples.begin(), samples.end());
        });
        return decoded;
    }
};

TEST_F(SimGnssStream, FixesDecodeToTheStreamsDatesPositionsAndValidity)
{
    SimDevice::GnssStream stream;
    stream.start = 1706778359.5;  // 2024-02-01 09:05:59.5
    // Half a second a fix: 59.5 + 0.5 carries into the next minute, so fix 1 must read 09:06:00.0
    // and not 09:05:60.
    stream.period = 0.5;
    // Fixes 0 and 1 come without valid navigation, 2 and 3 with it; the position is valid
    // throughout.
    stream.validFrom = 2;
    device->SetGnssStream(kGnssNode, stream);
    device->Step(2);
    const std::vector<Sample> samples = Decode();
    // Fatal, since the loop indexes the four expected dates by sample.
    ASSERT_EQ(samples.size(), 2 * kGnssFrameSize);

    const struct {
        int minute;
        double second;
    } dates[] = {{5, 59.5}, {6, 0.0}, {6, 0.5}, {6, 1.0}};
    for (unsigned k = 0; k < samples.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(samples[k].gps);
        const GPSsample& fix = *samples[k].gps;
        EXPECT_TRUE(fix.utcValid);
        EXPECT_EQ(fix.year, 2024);
        EXPECT_EQ(fix.month, 2);
        EXPECT_EQ(fix.day, 1);
        EXPECT_EQ(fix.hour, 9);
        EXPECT_EQ(fix.minute, dates[k].minute);
        EXPECT_DOUBLE_EQ(fix.second, dates[k].second);
        EXPECT_TRUE(fix.positionValid);
        // The stream holds degrees times 1e7. k is cast to int so that a negative step wouldn't
        // turn into a huge unsigned product.
        EXPECT_DOUBLE_EQ(fix.latitude, (stream.latitude + stream.latitudeStep * static_cast<int>(k)) / 1e7);
        EXPECT_DOUBLE_EQ(fix.longitude, stream.longitude / 1e7);
        EXPECT_EQ(fix.navigationValid, k >= stream.validFrom);
        EXPECT_TRUE(fix.speedOverGroundValid);
        EXPECT_DOUBLE_EQ(fix.speedOverGround, stream.speed / 100.0);
    }
}

}  // namespace
}  // namespace tavorin::sim::test
