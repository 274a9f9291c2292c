// Orientation settings: the composite and its five parameter records.
#include "dll/OrientationSettings.h"

#include <gtest/gtest.h>

#include <functional>

#include "SettingsTestSupport.h"

namespace tavorin {
namespace {

using test::reread;
using test::textOf;
using test::wide;

// Pins the text form of the orientation records: what default records write, what they read back,
// and how the composite carries the others as quoted nested texts. A table of DefaultCase rows
// drives one parameterised test, and defaultCase hides each record's type behind two functions.
// The remaining tests parse or write the composite directly to cover partial input, large values,
// rounding and a mismatched nested text. Most comparisons go through the written text, so an
// option that is renamed, reordered or formatted differently fails here.
std::string vqfDefaultText()
{
    return "VQFAlgorithmSettings --tauAcc=3 --tauMag=9 --motionBiasEstEnabled=true --restBiasEstEnabled=true "
           "--magDistRejectionEnabled=true --biasSigmaInit=0.5 --biasForgettingTime=100 --biasClip=2 "
           "--biasSigmaMotion=0.1 --biasVerticalForgettingFactor=0.0001 --biasSigmaRest=0.03 --restMinTh=1.5 "
           "--restFilterTau=0.5 --restThGyr=2 --restThAcc=0.5 --magCurrentTau=0.05 --magRefTau=20 "
           "--magNormTh=0.1 --magDipTh=10 --magNewTime=20 --magNewFirstTime=5 --magNewMinGyr=20 "
           "--magMinUndisturbedTime=0.5 --magMaxRejectionTime=60 --magRejectionFactor=2";
}

// The two functions carry the record type, so rows for unrelated records fit into one
// testing::Values list.
struct DefaultCase {
    std::string name;
    std::function<std::string()> write;
    std::function<std::string(const std::string&)> reread;
    std::string text;
};

// The lambda builds a new Record on each call, so the text is written while the test runs and not
// when the table is built.
template <class Record>
DefaultCase defaultCase(const std::string& name, const std::string& text)
{
    return {name, [] { return textOf(Record()); }, reread<Record>, text};
}

class OrientationDefaults : public testing::TestWithParam<DefaultCase> {};

// The third check feeds an empty text and expects the full default text, so the defaults used for
// absent options must equal those of the default constructor.
TEST_P(OrientationDefaults, WriteTheirTextAndReadItBackAsAnEmptyTextDoes)
{
    EXPECT_EQ(GetParam().write(), GetParam().text);
    EXPECT_EQ(GetParam().reread(GetParam().text), GetParam().text);
    EXPECT_EQ(GetParam().reread(""), GetParam().text);
}

// The composite row takes four nested texts from the records themselves, so a changed Madgwick
// default, for example, shows up in the Madgwick row and not here. The last argument supplies test
// names, which GoogleTest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Records, OrientationDefaults,
    testing::Values(
        defaultCase<MadgwickAlgorithmSettings>("Madgwick", "MadgwickAlgorithmSettings --gainBeta=0.1"),
        defaultCase<ValentiAlgorithmSettings>(
            "Valenti", "ValentiAlgorithmSettings --accelGain=0.0005 --compassGain=0.001 --enableAdaptiveGain=true"),
        defaultCase<KalmanAlgorithmSettings>(
            "Kalman", "KalmanAlgorithmSettings --accNoise=0.07 --compNoise=0.0205 --gyroNoise=0.0038 "
                      "--gyroBiasNoise=0.0038 --adjustToSamplingRate=true --accMagnitudeThreshold=20"),
        defaultCase<BiasEstimationSettings>(
            "Bias", "BiasEstimationSettings --enableBiasEstimation=true --biasAlpha=0.01 --gyroThreshold=0.015 "
                    "--gyroDeltaThreshold=0.015 --accelThreshold=0.015 --useFixedBias=false --gxFixedBias=0 "
                    "--gyFixedBias=0 --gzFixedBias=0"),
        defaultCase<VQFAlgorithmSettings>("Vqf", vqfDefaultText()),
        defaultCase<OrientationSettings>(
            "Composite",
            "OrientationSettings --algorithm=1 --useCompass=false --resetInRest=false --initialYaw=0 "
            "--madgwickSettings=\"" + textOf(MadgwickAlgorithmSettings()) + "\" --valentiSettings=\"" +
                textOf(ValentiAlgorithmSettings()) + "\" --kalmanSettings=\"" + textOf(KalmanAlgorithmSettings()) +
                "\" --vqfSettings=\"" + vqfDefaultText() + "\" --biasSettings=\"" +
                textOf(BiasEstimationSettings()) + "\"")),
    [](const testing::TestParamInfo<DefaultCase>& info) { return info.param.name; });

// With a start position of 0, rfind can match only at index 0, which makes this a prefix check.
// The Madgwick part is spelled out here, whereas the composite row above derives it.
TEST(OrientationSettings, CompositeBeginsWithItsOwnOptionsThenMadgwick)
{
    EXPECT_EQ(textOf(OrientationSettings()).rfind("OrientationSettings --algorithm=1 --useCompass=false "
                                                  "--resetInRest=false --initialYaw=0 --madgwickSettings=\""
                                                  "MadgwickAlgorithmSettings --gainBeta=0.1\"",
                                                  0),
              0u);
}

// Comparing texts covers every nested record at once, without needing an equality operator.
TEST(OrientationSettings, AlgorithmAloneLeavesEveryNestedRecordAtItsDefaults)
{
    OrientationSettings expected;
    expected.algorithm = 3;
    const OrientationSettings parsed(L"OrientationSettings --algorithm=3");
    EXPECT_EQ(parsed.algorithm, 3u);
    EXPECT_EQ(textOf(parsed), textOf(expected));
}

TEST(OrientationSettings, ValuesBeyondTheHelpTextsRangesAreStored)
{
    EXPECT_EQ(OrientationSettings(L"OrientationSettings --algorithm=9").algorithm, 9u);
    EXPECT_EQ(MadgwickAlgorithmSettings(L"MadgwickAlgorithmSettings --gainBeta=5").gainBeta, 5.0);
    // Double quotes keep each nested text together as one value, although it contains spaces and
    // options of its own.
    const OrientationSettings nested(
        L"OrientationSettings --madgwickSettings=\"MadgwickAlgorithmSettings --gainBeta=5\" "
        L"--vqfSettings=\"VQFAlgorithmSettings --restBiasEstEnabled=false --magRejectionFactor=-1\"");
    EXPECT_EQ(nested.madgwickSettings.gainBeta, 5.0);
    EXPECT_FALSE(nested.vqfSettings.restBiasEstEnabled);
    EXPECT_EQ(nested.vqfSettings.magRejectionFactor, -1.0);
    // The outer text names no algorithm, so the default 1 must survive the parsing of the nested
    // records.
    EXPECT_EQ(nested.algorithm, 1u);
}

// Reading keeps the full double and only writing rounds, so 12.3456789 becomes 12.3457 after one
// trip through text.
TEST(OrientationSettings, TextKeepsSixSignificantDigits)
{
    EXPECT_EQ(OrientationSettings(L"OrientationSettings --initialYaw=12.3456789").initialYaw, 12.3456789);

    OrientationSettings settings;
    settings.initialYaw = 12.3456789;
    const std::string text = textOf(settings);
    // The space after the number makes a longer one, such as 12.34568, fail to match.
    EXPECT_NE(text.find(" --initialYaw=12.3457 "), std::string::npos) << text;
    EXPECT_EQ(OrientationSettings(wide(text)).initialYaw, 12.3457);
}

// The VQF and Kalman records share no option name, so nothing can carry over. The parse must not
// throw either.
TEST(OrientationSettings, AnotherRecordsTextUnderAKeyGivesThatKeysDefaults)
{
    VQFAlgorithmSettings vqf;
    vqf.tauAcc = 7;
    const OrientationSettings parsed(wide("OrientationSettings --kalmanSettings=\"" + textOf(vqf) + "\""));
    EXPECT_EQ(textOf(parsed.kalmanSettings), textOf(KalmanAlgorithmSettings()));
}

}  // namespace
}  // namespace tavorin
