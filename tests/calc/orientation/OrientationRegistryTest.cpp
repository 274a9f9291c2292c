// The estimator registry: the per-sample step, the sensor set, removal with
// dead reckoning's preserve interval, and the settings requests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilterTesting.h"
#include "RegistryTesting.h"
#include "data/TavorinConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using Registry = OrientationAlgorithmImpl;
using test::imuSample;

// The two attitudes used throughout: level aligns to the identity, on its side to 90° about x, so
// a result shows at once whether an alignment took place.
const Vector3 kLevel{0.0, 0.0, 9.81};
const Vector3 kOnItsSide{0.0, 9.81, 0.0};
const Vector3 kStill{0.0, 0.0, 0.0};
// Tilted 90° about x: what the alignment gives for kOnItsSide.
const Quaternion kSideways = test::aboutXDegrees(90.0);

// Starts one period after zero, because a timestamp of 0 counts as unusable.
double timeOf(int k) { return (k + 1) / test::kRegistryRate; }

class RegistryTest : public testing::Test {
protected:
    test::RegistryState state;

    // Finds the estimator of this source and node or builds it with the current settings. Two
    // calls that return the same pointer therefore prove that it survived. The result is null for
    // an empty source, a paused one, or a disabled registry.
    static std::shared_ptr<Registry> estimator(const std::wstring& source = L"port", unsigned node = 5)
    {
        return Registry::getFilter(source, node, false);
    }
    // Dead reckoning on, keeping the source's estimators for 30 s.
    static void preserve(const std::wstring& source)
    {
        pdr::PDRSettings pdrSettings;
        pdrSettings.preserveInterval = 30;
        pdr::SetSettings(pdrSettings, source, 0);
        pdr::Enable(true);
    }
    // Begins from fresh settings, so anything an earlier call changed goes back to its default. It
    // also resets, which drops existing estimators: call it before estimator().
    static void setDefaults(const std::function<void(OrientationSettings&)>& change)
    {
        OrientationSettings s;
        change(s);
        Registry::updateOrientationSettings(L"", 0, s, true);
    }
};

// The first sample aligns the estimator and gives it a time to measure from. The next 200 samples
// at 90° per second cover one second, hence a yaw of 90°. The angles in the sample must be the ZYX
// angles of its own quaternion, in the order roll, pitch, yaw.
TEST_F(RegistryTest, TurnAboutTheVerticalIsTrackedAndEulerAnglesFollow)
{
    const auto filter = estimator();
    Sample first = imuSample(timeOf(0), kLevel, kStill);
    filter->update(first);
    ASSERT_TRUE(first.orientationValid);
    const Vector3 turning{0.0, 0.0, 90.0};
    Sample last;
    for (int k = 1; k <= 200; ++k) {
        last = imuSample(timeOf(k), kLevel, turning);
        filter->update(last);
    }
    ASSERT_TRUE(last.orientationValid && last.eulerValid);
    EXPECT_NEAR(last.euler[2], 90.0, 0.01);
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;
    last.orientation.toEulerAngles(L"ZYX", roll, pitch, yaw);
    EXPECT_DOUBLE_EQ(last.euler[0], roll);
    EXPECT_DOUBLE_EQ(last.euler[1], pitch);
    EXPECT_DOUBLE_EQ(last.euler[2], yaw);
}

struct UnusableCase {
    const char* name;
    std::function<void(Sample&)> spoil;
    double previousTime;  // fed first, when above 0
};

class UnusableSamples : public RegistryTest, public testing::WithParamInterface<UnusableCase> {};

// An unusable sample must come back with both flags unset, whether the estimator is fresh or
// already aligned.
TEST_P(UnusableSamples, AreLeftWithoutOrientation)
{
    const auto filter = estimator();
    // For the cases about time order only: the sample below is stamped 0.01, so an earlier one at
    // 0.01 makes it a repeat and one at 0.02 makes it run backwards.
    if (GetParam().previousTime > 0.0) {
        Sample earlier = imuSample(GetParam().previousTime, kLevel, kStill);
        filter->update(earlier);
        ASSERT_TRUE(earlier.orientationValid);
    }
    Sample sample = imuSample(0.01, kLevel, kStill);
    GetParam().spoil(sample);
    filter->update(sample);
    EXPECT_FALSE(sample.orientationValid);
    EXPECT_FALSE(sample.eulerValid);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, UnusableSamples,
    testing::Values(UnusableCase{"NoTimestamp", [](Sample& s) { s.timestampValid = false; }, 0.0},
                    UnusableCase{"NoAcceleration", [](Sample& s) { s.accelValid = false; }, 0.0},
                    UnusableCase{"TimestampZero", [](Sample& s) { s.timestamp = 0.0; }, 0.0},
                    UnusableCase{"RepeatedTimestamp", [](Sample&) {}, 0.01},
                    UnusableCase{"BackwardTimestamp", [](Sample&) {}, 0.02}),
    [](const testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

// A configuration with a generic gyroscope (id 1) and compass (id 2).
TavorinConfig genericConfig(bool gyroSampling, bool gyroTransmit, bool compass)
{
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    auto gyro = std::make_shared<TripleAxisConfig>(1, 1, 0);
    // The two flags are set apart because a gyroscope counts as present only when it is both
    // sampled and transmitted.
    gyro->enableSampling = gyroSampling;
    gyro->enableTransmit = gyroTransmit;
    record->descriptors.push_back(gyro);
    if (compass) {
        record->descriptors.push_back(std::make_shared<TripleAxisConfig>(2, 1, 0));
    }
    TavorinConfig config;
    config.AddConfig(record);
    return config;
}

// The compass is wanted and configured but none of these samples has a reading. Samples k = 0 to
// 25 wait for it; the 27th is aligned without it, so a silent compass delays a node but does not
// block it for good.
TEST_F(RegistryTest, MissingCompassReadingsHoldTheAlignmentFor26GyroscopeSamples)
{
    setDefaults([](OrientationSettings& s) { s.useCompass = true; });
    const auto filter = estimator();
    filter->initSensors(genericConfig(true, true, true));
    for (int k = 0; k < 26; ++k) {
        Sample sample = imuSample(timeOf(k), kLevel, kStill);
        filter->update(sample);
        EXPECT_FALSE(sample.orientationValid) << k;
    }
    Sample sample = imuSample(timeOf(26), kLevel, kStill);
    filter->update(sample);
    EXPECT_TRUE(sample.orientationValid);
}

// The settings ask for the compass, but the configuration has none, so there is nothing to wait
// for and the very first sample is aligned.
TEST_F(RegistryTest, CompassConfiguredOffLetsTheFirstSampleAlign)
{
    setDefaults([](OrientationSettings& s) { s.useCompass = true; });
    const auto filter = estimator();
    filter->initSensors(genericConfig(true, true, false));
    Sample sample = imuSample(timeOf(0), kOnItsSide, kStill);
    filter->update(sample);
    ASSERT_TRUE(sample.orientationValid);
    EXPECT_TRUE(test::quaternionNear(sample.orientation, kSideways, 1e-9));
}

// What a fresh estimator with this sensor set writes into a sample on its
// side without gyroscope: the identity while the gyroscope is on, the
// alignment when it is off.
Quaternion withoutGyroscope(Registry& filter)
{
    // Leaving out the rate argument makes a sample without gyroscope data. On its side, the
    // identity and the alignment are 90° apart, so the caller can tell them apart.
    Sample sample = imuSample(timeOf(0), kOnItsSide);
    filter.update(sample);
    EXPECT_TRUE(sample.orientationValid);
    return sample.orientation;
}

// Whether a fresh estimator that uses the compass waits for a compass
// reading, that is whether it takes the compass as present.
bool waitsForCompass(Registry& filter)
{
    // One sample is enough: without the wait it would be aligned immediately. It also uses up the
    // fresh state, so each estimator can be asked only once.
    Sample sample = imuSample(timeOf(1), kLevel, kStill);
    filter.update(sample);
    return !sample.orientationValid;
}

struct SensorCase {
    const char* name;
    // A function rather than a value, so each probe gets a container of its own.
    std::function<TavorinConfig()> config;
    bool gyroscope;
    bool compass;
};

class SensorSet : public RegistryTest, public testing::WithParamInterface<SensorCase> {};

// Probes the sensor set from outside, through what a sample receives. Two estimators are needed
// because each probe works only on a fresh one. The gyroscope probe runs before the compass is
// switched on in the defaults, as waiting for a reading would otherwise hold back its sample.
TEST_P(SensorSet, DecidesGyroscopeAndCompass)
{
    const auto& param = GetParam();
    const auto gyroProbe = estimator(L"gyro");
    gyroProbe->initSensors(param.config());
    EXPECT_TRUE(test::quaternionNear(withoutGyroscope(*gyroProbe), param.gyroscope ? Quaternion() : kSideways, 1e-9));
    setDefaults([](OrientationSettings& s) { s.useCompass = true; });
    const auto compassProbe = estimator(L"compass");
    compassProbe->initSensors(param.config());
    EXPECT_EQ(waitsForCompass(*compassProbe), param.compass);
}

// The same question asked with the dedicated gyroscope and compass records instead of the generic
// one; the compass record is there but not sampled.
TavorinConfig fixedRecords(bool gyroTransmit)
{
    auto gyro = std::make_shared<GyroConfig>();
    gyro->enableSampling = true;
    gyro->enableTransmit = gyroTransmit;
    auto compass = std::make_shared<CompassConfig>();
    compass->enableSampling = false;
    TavorinConfig config;
    config.AddConfig(gyro);
    config.AddConfig(compass);
    return config;
}

// A container that is not empty yet says nothing about a gyroscope or compass, which counts as
// having neither.
TavorinConfig globalOnly()
{
    TavorinConfig config;
    config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    return config;
}

// The last row differs from the one before it: records that name neither sensor mean both are
// absent, while a container with no records gives no information and leaves both assumed present.
INSTANTIATE_TEST_SUITE_P(
    Registry, SensorSet,
    testing::Values(SensorCase{"GenericBothFlags", [] { return genericConfig(true, true, true); }, true, true},
                    SensorCase{"GenericSamplingOnly", [] { return genericConfig(true, false, false); }, false, false},
                    SensorCase{"GenericTransmitOnly", [] { return genericConfig(false, true, true); }, false, true},
                    SensorCase{"FixedGyroConfig", [] { return fixedRecords(true); }, true, false},
                    SensorCase{"FixedGyroNotSent", [] { return fixedRecords(false); }, false, false},
                    SensorCase{"RecordsWithoutEither", globalOnly, false, false},
                    SensorCase{"EmptyContainerKeepsBoth", [] { return TavorinConfig(); }, true, true}),
    [](const testing::TestParamInfo<SensorCase>& info) { return info.param.name; });

// An empty container must not mark the sensors as known, so that a later configuration can still
// decide them.
TEST_F(RegistryTest, EmptyConfigurationLeavesTheSensorSetUnknown)
{
    const auto filter = estimator();
    filter->initSensors(TavorinConfig());
    EXPECT_FALSE(filter->hasSensors());
    filter->initSensors(globalOnly());
    EXPECT_TRUE(filter->hasSensors());
}

// After 100 samples at 90° per second the node has turned by about 45°. The last sample lies on
// its side, so a new alignment would tilt the result; tolerance 0 shows that the tracked value is
// passed on untouched.
TEST_F(RegistryTest, SampleWithoutGyroscopeKeepsTheTrackedOrientation)
{
    const auto filter = estimator();
    Sample first = imuSample(timeOf(0), kLevel, Vector3{0.0, 0.0, 0.0});
    filter->update(first);
    const Vector3 turning{0.0, 0.0, 90.0};
    for (int k = 1; k <= 100; ++k) {
        Sample sample = imuSample(timeOf(k), kLevel, turning);
        filter->update(sample);
    }
    const Quaternion tracked = filter->getOrientation();
    Sample accelOnly = imuSample(timeOf(101), kOnItsSide);
    filter->update(accelOnly);
    EXPECT_TRUE(test::quaternionNear(accelOnly.orientation, tracked, 0.0));
}

// Without a usable filter the sample stays unoriented, but the estimator still answers with its
// initial yaw: 90° about z is (cos 45°, 0, 0, sin 45°). The capture starts before the settings
// change, so the single message is counted wherever it is logged.
TEST_F(RegistryTest, UnsupportedAlgorithmLeavesSamplesAlone)
{
    test::LogCapture log(-1);
    setDefaults([](OrientationSettings& s) {
        s.algorithm = 7;
        s.initialYaw = 90.0;
    });
    const auto filter = estimator();
    Sample sample = imuSample(timeOf(0), kLevel, kStill);
    filter->update(sample);
    EXPECT_FALSE(sample.orientationValid);
    EXPECT_TRUE(test::quaternionNear(filter->getOrientation(), Quaternion(0.7071068, 0.0, 0.0, 0.7071068), 1e-7));
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "unsupported orientation algorithm");
}

// Level, a turn of about 45° about x the accelerometer does not see, then rest.
Quaternion afterTurnAndRest(Registry& filter, int& k)
{
    // Three phases of 200, 200 and 400 samples. k is taken by reference and runs on, so the
    // timestamps keep rising from one phase to the next.
    for (; k < 200; ++k) {
        Sample sample = imuSample(timeOf(k), kLevel, kStill);
        filter.update(sample);
    }
    for (; k < 400; ++k) {
        Sample sample = imuSample(timeOf(k), kLevel, Vector3{45.0, 0.0, 0.0});
        filter.update(sample);
    }
    for (; k < 800; ++k) {
        Sample sample = imuSample(timeOf(k), kLevel, kStill);
        filter.update(sample);
    }
    return filter.getOrientation();
}

// The accelerometer reports level all along, so it contradicts the turn the gyroscope reported. By
// itself the filter pulls back only part of those 45° during the rest, leaving more than 20°; with
// resetInRest the rest triggers a new alignment, and the activity flag is cleared.
TEST_F(RegistryTest, RestAfterActivityRealignsOnlyWithResetInRest)
{
    int k = 0;
    const Quaternion drifted = afterTurnAndRest(*estimator(L"plain"), k);
    EXPECT_GT(test::angleBetweenDegrees(drifted, Quaternion()), 20.0);

    setDefaults([](OrientationSettings& s) { s.resetInRest = true; });
    const auto filter = estimator(L"realigning");
    // The second estimator is fresh and has its own time base, so its samples may start again from
    // the beginning.
    k = 0;
    const Quaternion realigned = afterTurnAndRest(*filter, k);
    EXPECT_LT(test::angleBetweenDegrees(realigned, Quaternion()), 1e-3);
    EXPECT_FALSE(filter->hadActivity());
}

// Node 0 stands for every node of a source, and the empty source with node 0 for everything. An
// empty source with a node number matches nothing. Holding a and b keeps the old objects alive, so
// a new estimator cannot land on the same address and pass for the old one.
TEST_F(RegistryTest, RemoveByEmptySourceAndNode)
{
    const auto a = estimator(L"a", 1);
    const auto b = estimator(L"b", 2);
    Registry::remove(L"", 5);
    EXPECT_EQ(estimator(L"a", 1), a);
    Registry::remove(L"a", 0);
    EXPECT_NE(estimator(L"a", 1), a);
    EXPECT_EQ(estimator(L"b", 2), b);
    Registry::remove(L"", 0);
    EXPECT_NE(estimator(L"b", 2), b);
}

TEST_F(RegistryTest, RemoveOfOneNodeKeepsTheOthers)
{
    const auto one = estimator(L"port", 1);
    const auto two = estimator(L"port", 2);
    Registry::remove(L"port", 1);
    EXPECT_EQ(estimator(L"port", 2), two);
    EXPECT_NE(estimator(L"port", 1), one);
}

struct PreserveCase {
    const char* name;
    long long laterSeconds;
    bool same;
};

class PreservedByDeadReckoning : public RegistryTest, public testing::WithParamInterface<PreserveCase> {};

// With dead reckoning on, a removed estimator is set aside for 30 s instead of being destroyed.
// The limit is inclusive: 30 s later it is still returned, at 31 s a new one is built.
TEST_P(PreservedByDeadReckoning, KeepsTheEstimatorUntilItsExpiry)
{
    preserve(L"kept");
    const auto before = estimator(L"kept", 3);
    Registry::remove(L"kept", 0);
    // Moves the test's clock, so no real waiting is needed.
    state.now += GetParam().laterSeconds;
    EXPECT_EQ(estimator(L"kept", 3) == before, GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Registry, PreservedByDeadReckoning,
                         testing::Values(PreserveCase{"Within", 29, true}, PreserveCase{"AtTheExpiry", 30, true},
                                         PreserveCase{"After", 31, false}),
                         [](const testing::TestParamInfo<PreserveCase>& info) { return info.param.name; });

// The lookup after 10 s takes the estimator back into use and must cancel its expiry. At 110 s
// after the removal, far past the 30 s, it is still the same one.
TEST_F(RegistryTest, RevivedEstimatorNoLongerExpires)
{
    preserve(L"revived");
    const auto before = estimator(L"revived", 3);
    Registry::remove(L"revived", 3);
    state.now += 10;
    ASSERT_EQ(estimator(L"revived", 3), before);
    state.now += 100;
    EXPECT_EQ(estimator(L"revived", 3), before);
}

// Disabling is not a pause: the estimators are gone, and enabling again starts with new ones. An
// empty source gets none even when enabled.
TEST_F(RegistryTest, DisablingDropsEveryEstimator)
{
    const auto before = estimator();
    Registry::setEnabled(false);
    EXPECT_FALSE(Registry::isEnabled());
    EXPECT_EQ(estimator(), nullptr);
    Registry::setEnabled(true);
    const auto after = estimator();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(estimator(L""), nullptr);
}

// A pause holds for the lifetime of its object and covers all nodes of that source, but no other
// source. When the inner one ends the outer one still counts, and afterwards the old estimator
// returns with its state.
TEST_F(RegistryTest, PausedSourceGetsNoEstimatorAndKeepsItsOwn)
{
    const auto before = estimator();
    // On its side, so the orientation checked at the end differs from the identity of a fresh
    // estimator.
    Sample first = imuSample(timeOf(0), kOnItsSide, kStill);
    before->update(first);
    ASSERT_TRUE(first.orientationValid);
    {
        const OrientationPause outer(L"port");
        {
            const OrientationPause inner(L"port");
            EXPECT_EQ(estimator(), nullptr);
            EXPECT_EQ(estimator(L"port", 6), nullptr) << "every node of the source";
            EXPECT_NE(estimator(L"other"), nullptr);
        }
        EXPECT_EQ(estimator(), nullptr) << "pauses nest";
    }
    EXPECT_EQ(estimator(), before);
    EXPECT_TRUE(test::quaternionNear(before->getOrientation(), first.orientation, 0.0));
}

TEST_F(RegistryTest, ResetReplacesTheEstimator)
{
    const auto before = estimator();
    EXPECT_NE(Registry::getFilter(L"port", 5, true), before);
}

// Each row of the settings requests' table: whether the estimator of
// ("port", 5) survives, and the gain it then has.
struct SettingsCase {
    const char* name;
    std::uint32_t algorithm;
    // True addresses the defaults (empty source, node 0), false the node ("port", 5).
    bool defaultRequest;
    bool reset;
    bool kept;
    bool defaultsChanged;
};

class SettingsRequest : public RegistryTest, public testing::WithParamInterface<SettingsCase> {};

// Aligns an estimator, sends one request, then looks at three things: whether the defaults
// changed, whether the pointer is the same, and which settings are in force.
TEST_P(SettingsRequest, FollowsTheTable)
{
    const auto& param = GetParam();
    Sample aligned = imuSample(timeOf(0), kLevel, kStill);
    const auto before = estimator();
    before->update(aligned);
    OrientationSettings s;
    s.algorithm = param.algorithm;
    // A marker value: it differs from the default gain of 0.0005, so reading it back proves that
    // the request arrived.
    s.valentiSettings.accelGain = 0.25;
    Registry::updateOrientationSettings(param.defaultRequest ? L"" : L"port", param.defaultRequest ? 0 : 5, s,
                                        param.reset);
    EXPECT_EQ(Registry::getOrientationSettings(L"", 0).valentiSettings.accelGain == 0.25, param.defaultsChanged);
    const auto after = estimator();
    EXPECT_EQ(after == before, param.kept);
    if (param.kept) {
        EXPECT_EQ(after->getSettings().valentiSettings.accelGain, 0.25);
        // The orientation and alignment state survive.
        Sample next = imuSample(timeOf(1), kLevel, kStill);
        after->update(next);
        EXPECT_TRUE(next.orientationValid);
    } else {
        // A dropped estimator is rebuilt from the defaults. In the OtherNode row this is therefore
        // the default algorithm, not the one in the request.
        EXPECT_EQ(after->getSettings().algorithm, Registry::getOrientationSettings(L"", 0).algorithm);
    }
}

// Without a reset and with the same algorithm, the settings are changed in place. A different
// algorithm needs another filter, so the estimator is replaced even when no reset was asked for.
INSTANTIATE_TEST_SUITE_P(
    Registry, SettingsRequest,
    testing::Values(SettingsCase{"SameDefaultReset", 1, true, true, false, true},
                    SettingsCase{"SameDefaultNoReset", 1, true, false, true, true},
                    SettingsCase{"SameNodeReset", 1, false, true, false, false},
                    SettingsCase{"SameNodeNoReset", 1, false, false, true, false},
                    SettingsCase{"OtherDefault", 0, true, false, false, true},
                    SettingsCase{"OtherNode", 0, false, false, false, false}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// A request for a node without an estimator builds one that has the requested gain.
TEST_F(RegistryTest, NodeRequestBuildsAMissingEstimatorWithItsSettings)
{
    OrientationSettings s;
    s.valentiSettings.accelGain = 0.25;
    Registry::updateOrientationSettings(L"fresh", 4, s, false);
    EXPECT_EQ(Registry::getOrientationSettings(L"fresh", 4).valentiSettings.accelGain, 0.25);
    // Half an address, a source without a node or a node without a source, changes nothing: both
    // lookups below still give the default gain.
    Registry::updateOrientationSettings(L"fresh", 0, s, false);
    Registry::updateOrientationSettings(L"", 4, s, false);
    EXPECT_EQ(Registry::getOrientationSettings(L"fresh", 0).valentiSettings.accelGain, 0.0005);
    EXPECT_EQ(Registry::getOrientationSettings(L"", 4).valentiSettings.accelGain, 0.0005);
}

// No estimator exists for this node yet, so the call has to build one; the later lookup finds it
// with the orientation already set.
TEST_F(RegistryTest, StaticSetOrientationReachesTheEstimator)
{
    const Quaternion q = test::aboutZDegrees(30.0);
    Registry::setOrientation(L"set", 2, q);
    EXPECT_TRUE(test::quaternionNear(estimator(L"set", 2)->getOrientation(), q, 1e-12));
}

}  // namespace
}  // namespace tavorin
