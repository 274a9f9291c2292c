// Calibration settings and results, socket settings and the stream filter.
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "dll/CalibrationSettings.h"
#include "dll/SocketSettings.h"

namespace tavorin {
namespace {

using test::reread;
using test::textOf;
using test::wide;

// Checks how calibration settings, socket settings and the stream filter turn into option text and
// back, and which values a default calibration result holds. Defaults are compared field by field
// or as complete texts, and round trips must reproduce the text exactly. Socket settings and the
// stream filter are also read from one shared command text, each taking its own options from it.
// Reading limits some numbers that the field constructors keep as given, and the later tests pin
// down that difference.
const char* const kDefaultCalibrationText =
    "CalibrationSettings --logfile='' --maxBurst=100 --accelFilter=true --compassFilter=false --gyroFilter=true "
    "--accelThresh=2 --compassThresh=0.1 --gyroThresh=50 --accelTarget=9.80665 --compassTarget=0.4905 "
    "--gyroTarget=360 --accelZeroOffset=1 --compassZeroOffset=1 --gyroZeroOffset=1";

// The fields are checked one by one before the text, so a reading error cannot be hidden by a
// matching writing error.
TEST(CalibrationSettings, EmptyTextGivesTheOptionDefaults)
{
    const CalibrationSettings parsed(L"");
    EXPECT_EQ(parsed.logfile, L"");
    EXPECT_EQ(parsed.maxBurst, 100u);
    EXPECT_TRUE(parsed.accelFilter);
    EXPECT_FALSE(parsed.compassFilter);
    EXPECT_TRUE(parsed.gyroFilter);
    EXPECT_EQ(parsed.accelThresh, 2.0);
    EXPECT_EQ(parsed.compassThresh, 0.1);
    EXPECT_EQ(parsed.gyroThresh, 50.0);
    EXPECT_EQ(parsed.accelTarget, 9.80665);
    EXPECT_EQ(parsed.compassTarget, 0.4905);
    EXPECT_EQ(parsed.gyroTarget, 360.0);
    EXPECT_TRUE(parsed.accelZeroOffset && parsed.compassZeroOffset && parsed.gyroZeroOffset);
    EXPECT_EQ(textOf(parsed), kDefaultCalibrationText);
    EXPECT_EQ(reread<CalibrationSettings>(kDefaultCalibrationText), kDefaultCalibrationText);
}

// Nearly all values differ from the defaults and neighbouring flags alternate, so a dropped option
// or two swapped arguments change the text.
TEST(CalibrationSettings, FieldConstructorAndPathWithQuoteRoundTrip)
{
    const CalibrationSettings settings(L"/tmp/my log's.csv", 7, false, true, false, -1, 0, 3.5, 0, 1, 2, false,
                                       true, false);
    const std::string text = textOf(settings);
    // The quote inside the path is written as a backslash and a quote, because a bare one would
    // end the quoted value. Reading must remove the backslash again, which the logfile check below
    // confirms.
    EXPECT_EQ(text, "CalibrationSettings --logfile='/tmp/my log\\'s.csv' --maxBurst=7 --accelFilter=false "
                    "--compassFilter=true --gyroFilter=false --accelThresh=-1 --compassThresh=0 --gyroThresh=3.5 "
                    "--accelTarget=0 --compassTarget=1 --gyroTarget=2 --accelZeroOffset=0 --compassZeroOffset=1 "
                    "--gyroZeroOffset=0");
    EXPECT_EQ(CalibrationSettings(wide(text)).logfile, L"/tmp/my log's.csv");
    EXPECT_EQ(reread<CalibrationSettings>(text), text);
}

// Zero offsets are written as 0 or 1 while filters are written as true or false, yet reading
// accepts either spelling for both kinds. Text containing false therefore comes back as 0.
TEST(CalibrationSettings, ZeroOffsetReadsBothSpellings)
{
    for (const char* value : {"false", "0"}) {
        const CalibrationSettings parsed(wide(std::string("CalibrationSettings --accelZeroOffset=") + value));
        EXPECT_FALSE(parsed.accelZeroOffset) << value;
        EXPECT_NE(textOf(parsed).find(" --accelZeroOffset=0 "), std::string::npos);
    }
    EXPECT_FALSE(CalibrationSettings(L"CalibrationSettings --accelFilter=0").accelFilter);
}

TEST(CalibrationResults, DefaultsMeanNothingComputed)
{
    const CalibrationResults results;
    EXPECT_EQ(results.configType, CONFIG_NONE);
    // Pins the number behind the enumerator, so renumbering the enum fails here even though the
    // comparison by name would still pass.
    EXPECT_EQ(static_cast<unsigned>(results.configType), 255u);
    EXPECT_EQ(results.sensorID, -1);
    EXPECT_EQ(results.target, 1.0);
    EXPECT_EQ(results.convergence, -1.0);
    // A scale of 1 with an offset of 0 is the identity of a linear correction.
    EXPECT_EQ(results.scaleX, 1.0);
    EXPECT_EQ(results.scaleY, 1.0);
    EXPECT_EQ(results.scaleZ, 1.0);
    EXPECT_EQ(results.offsetX, 0.0);
    EXPECT_EQ(results.offsetY, 0.0);
    EXPECT_EQ(results.offsetZ, 0.0);
}

TEST(SocketSettings, DefaultsWriteTheirTextAndEmptyTextReadsAsDefaults)
{
    const char* const socketText = "SocketSettings --hostname='' --port=0 --messageType=0 --reconnectDelay=0";
    const char* const filterText = "StreamFilter --forwardSamples=0 --forwardConfig=true --forwardCommand=true "
                                   "--forwardState=true --forwardProgress=false";
    EXPECT_EQ(textOf(SocketSettings()), socketText);
    EXPECT_EQ(textOf(StreamFilter()), filterText);
    EXPECT_EQ(reread<SocketSettings>(""), socketText);
    EXPECT_EQ(reread<StreamFilter>(""), filterText);
    // Naming one option must leave the others at their defaults, just as an empty text does.
    EXPECT_EQ(reread<SocketSettings>("SocketSettings --hostname=''"), socketText);
}

struct NormalisedCase {
    std::string text;
    unsigned messageType;
    unsigned forwardSamples;
};

class SocketNormalised : public testing::TestWithParam<NormalisedCase> {};

// Both records are built from the same text, so each must pass over the option that belongs to the
// other. The limits apply on reading, and writing then shows the limited number.
TEST_P(SocketNormalised, ReadAndWrittenBack)
{
    const std::wstring text = wide("SocketSettings " + GetParam().text);
    const SocketSettings socket(text);
    const StreamFilter filter(text);
    EXPECT_EQ(socket.messageType, GetParam().messageType);
    EXPECT_EQ(filter.forwardSamples, GetParam().forwardSamples);
    // The spaces around the pattern make the whole number match, so a value of 15 could not pass
    // for 1.
    EXPECT_NE(textOf(socket).find(" --messageType=" + std::to_string(GetParam().messageType) + " "),
              std::string::npos);
    EXPECT_NE(textOf(filter).find(" --forwardSamples=" + std::to_string(GetParam().forwardSamples) + " "),
              std::string::npos);
}

// A message type above 1 is read as 1, and a forwardSamples above 5 is read as 5: 7 gives 1, 9 and
// 6 give 5, while 4 and 5 stay. The last row uses the largest 32-bit unsigned number, which must
// end at the upper limit and not wrap to a negative one.
INSTANTIATE_TEST_SUITE_P(Values, SocketNormalised,
                         testing::Values(NormalisedCase{"--messageType=7 --forwardSamples=9", 1, 5},
                                         NormalisedCase{"--messageType=1 --forwardSamples=4", 1, 4},
                                         NormalisedCase{"--messageType=0 --forwardSamples=5", 0, 5},
                                         NormalisedCase{"--messageType=4294967295 --forwardSamples=6", 1, 5}));

// The text starts with a command name that belongs to neither record, and both still find their
// options. Options left out, such as messageType and forwardConfig, take their defaults.
TEST(SocketSettings, OneTextConfiguresBothRecords)
{
    const std::wstring text = L"tcp-start --hostname='h' --port=5000 --forwardSamples=1 --forwardProgress=true";
    const SocketSettings socket(text);
    EXPECT_EQ(socket.hostname, L"h");
    EXPECT_EQ(socket.port, 5000u);
    EXPECT_EQ(socket.messageType, MESSAGE_TEXT);
    EXPECT_EQ(socket.reconnectDelay, 0u);

    const StreamFilter filter(text);
    EXPECT_EQ(filter.forwardSamples, SAMPLING_ALL);
    EXPECT_TRUE(filter.forwardProgress);
    EXPECT_TRUE(filter.forwardConfig);
    EXPECT_TRUE(filter.forwardCommand);
    EXPECT_TRUE(filter.forwardState);
}

// The constructor stores 9 unchanged and writes it out, and only reading that text brings it down
// to 5, the value of SAMPLING_INERTIAL_ADC. A filter built from fields can thus differ from the
// one read back from its own text.
TEST(StreamFilter, FieldConstructorKeepsTheValuesGiven)
{
    const StreamFilter filter(static_cast<SamplingType>(9), false, false, true, true);
    EXPECT_EQ(textOf(filter), "StreamFilter --forwardSamples=9 --forwardConfig=false --forwardCommand=false "
                              "--forwardState=true --forwardProgress=true");
    EXPECT_EQ(StreamFilter(filter.ToString()).forwardSamples, SAMPLING_INERTIAL_ADC);
    // The port is also kept as given, although 70000 is above 65535, the highest TCP port.
    const SocketSettings socket(L"host", 70000, MESSAGE_BINARY, 3);
    EXPECT_EQ(textOf(socket), "SocketSettings --hostname='host' --port=70000 --messageType=1 --reconnectDelay=3");
}

}  // namespace
}  // namespace tavorin
