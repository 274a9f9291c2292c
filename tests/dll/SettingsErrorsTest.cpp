// Texts the parser refuses, for every settings record: one line at the
// class's level naming the class that failed, and the same text thrown.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SettingsTestSupport.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogColumns.h"
#include "dll/LogSettings.h"
#include "dll/OrientationSettings.h"
#include "dll/SocketSettings.h"

namespace tavorin {
namespace {

// Gives each settings record a text that its constructor must refuse, and checks the error thrown
// together with the line logged. Each row pairs a text with the function that parses it, the class
// expected to report the failure and the debug level of the report. The test runs a row twice
// through failureOf, once at that level and once just below it. In rows with nested records the
// outer record is parsed, but the inner one is expected to report.
struct ErrorCase {
    std::string name;
    // Builds the record and drops it; only the exception and the log lines matter.
    std::function<void(const std::wstring&)> parse;
    std::string text;
    // The class that reports the failure. It differs from the class being parsed when a nested
    // record is at fault: NestedSerialError parses ConnectionSettings but expects SerialSettings.
    std::string prefix;
    // The lowest capture level at which the line shows. The connection and orientation records,
    // with those nested in them, use -1; the calibration, socket and log records use 0.
    int level;
};

// Wraps the constructor of one record type in a common signature, so that the table can mix types.
// Record has to be named by the caller, since there is no argument to deduce it from.
template <class Record>
std::function<void(const std::wstring&)> parser()
{
    // The braces matter: with parentheses this statement would declare a variable called text
    // instead of building a record from the parameter.
    return [](const std::wstring& text) { Record{text}; };
}

class SettingsErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SettingsErrors, LoggedOnceAtTheClassLevelAndThrown)
{
    const ErrorCase& row = GetParam();
    // Captures the row by reference and converts its text anew on each call, so both runs below
    // start from the same input.
    const auto parse = [&] { row.parse(test::wide(row.text)); };

    // failureOf reports a test failure itself if nothing is thrown. It catches std::runtime_error
    // and what derives from it; another exception type leaves the test body and fails it there.
    const test::Failure failure = test::failureOf(parse, row.level);
    EXPECT_EQ(failure.message.rfind(row.prefix + " exception: ", 0), 0u) << failure.message;
    // The 12 is the length of " exception: ", so at least one character of detail must follow. For
    // SerialSettings, 14 + 12 = 26, and the message needs 27 characters or more.
    EXPECT_GT(failure.message.size(), row.prefix.size() + 12);
    // Comparing with a list of one line checks three things together: something was logged, it was
    // logged once, and it is the text that was thrown. For a nested error it also means that the
    // outer record adds no line of its own.
    EXPECT_EQ(failure.logged, std::vector<std::string>{failure.message});

    // One level lower the same failure must stay silent: a row at 0 is captured at -1, a row at -1
    // at -2. Together with the run above this pins the exact level.
    EXPECT_TRUE(test::failureOf(parse, row.level - 1).logged.empty());
}

// Starts with a space so that it can be appended straight after another option. The inner value
// uses single quotes, which keeps it apart from the double quotes around the nested record.
const std::string kSerialDevice = " --serialSettings=\"SerialSettings --device='/dev/ttyUSB0'\"";

// The refusals include values of the wrong type, repeated keys and shortened keys that fit more
// than one option: "dev" begins both device and deviceName, "reconnect" both reconnectInterval and
// reconnectFirst, "tau" both tauAcc and tauMag. A new option with such a beginning can change what
// a row proves. NestedColumnsInWriter goes two records deep and expects the innermost class. The
// row's name ends the test name, so it must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsErrors,
    testing::Values(
        ErrorCase{"SourceIdNotANumber", parser<ConnectionSettings>(), "ConnectionSettings --sourceID=abc" + kSerialDevice,
                  "ConnectionSettings", -1},
        ErrorCase{"AmbiguousReconnect", parser<ConnectionSettings>(), "ConnectionSettings --reconnect=1" + kSerialDevice,
                  "ConnectionSettings", -1},
        ErrorCase{"RepeatedKey", parser<ConnectionSettings>(),
                  "ConnectionSettings --sourceID=1 --sourceID=2" + kSerialDevice, "ConnectionSettings", -1},
        ErrorCase{"BooleanNotABoolean", parser<ConnectionSettings>(),
                  "ConnectionSettings --logThread=maybe" + kSerialDevice, "ConnectionSettings", -1},
        ErrorCase{"AmbiguousDev", parser<SerialSettings>(), "SerialSettings --dev=x", "SerialSettings", -1},
        ErrorCase{"NestedSerialError", parser<ConnectionSettings>(),
                  "ConnectionSettings --serialSettings=\"SerialSettings --dev=x\"", "SerialSettings", -1},
        ErrorCase{"HexProtocolId", parser<EthernetSettings>(), "EthernetSettings --protocolID=0xBABE",
                  "EthernetSettings", -1},
        ErrorCase{"NestedEthernetError", parser<ConnectionSettings>(),
                  "ConnectionSettings --ethernetSettings=\"EthernetSettings --gatewayID=-x\"", "EthernetSettings",
                  -1},
        ErrorCase{"PayloadNotANumber", parser<BLEConnSettings>(), "BLEConnSettings --payloadSize=big",
                  "BLEConnSettings", -1},
        ErrorCase{"ExternalNameTwice", parser<ExternalConnSettings>(), "ExternalConnSettings --name=a --name=b",
                  "ExternalConnSettings", -1},
        ErrorCase{"OrientationAlgorithm", parser<OrientationSettings>(), "OrientationSettings --algorithm=x",
                  "OrientationSettings", -1},
        ErrorCase{"NestedKalmanError", parser<OrientationSettings>(),
                  "OrientationSettings --kalmanSettings=\"KalmanAlgorithmSettings --gyroNoise=abc\"",
                  "KalmanAlgorithmSettings", -1},
        ErrorCase{"MadgwickGain", parser<MadgwickAlgorithmSettings>(), "MadgwickAlgorithmSettings --gainBeta=",
                  "MadgwickAlgorithmSettings", -1},
        ErrorCase{"ValentiFlag", parser<ValentiAlgorithmSettings>(),
                  "ValentiAlgorithmSettings --enableAdaptiveGain=2", "ValentiAlgorithmSettings", -1},
        ErrorCase{"VqfAmbiguous", parser<VQFAlgorithmSettings>(), "VQFAlgorithmSettings --tau=1",
                  "VQFAlgorithmSettings", -1},
        ErrorCase{"BiasThreshold", parser<BiasEstimationSettings>(), "BiasEstimationSettings --biasAlpha=fast",
                  "BiasEstimationSettings", -1},
        ErrorCase{"CalibrationBurst", parser<CalibrationSettings>(), "CalibrationSettings --maxBurst=x",
                  "CalibrationSettings", 0},
        ErrorCase{"SocketPort", parser<SocketSettings>(), "SocketSettings --port=abc", "SocketSettings", 0},
        ErrorCase{"FilterSamples", parser<StreamFilter>(), "StreamFilter --forwardSamples=all", "StreamFilter", 0},
        ErrorCase{"ColumnsAdc", parser<LogColumns>(), "LogColumns --adc=four", "LogColumns", 0},
        ErrorCase{"ColumnsFlag", parser<LogColumns>(), "LogColumns --rtc=maybe", "LogColumns", 0},
        ErrorCase{"FileType", parser<LogWriterFileSettings>(), "LogWriterFileSettings --logFileType=csv",
                  "LogWriterFileSettings", 0},
        ErrorCase{"FileLogging", parser<LogWriterFileSettings>(), "LogWriterFileSettings --enableLogging=yes2",
                  "LogWriterFileSettings", 0},
        ErrorCase{"SourceCreateDate", parser<LogWriterSourceInfo>(), "LogWriterSourceInfo --createDate=today",
                  "LogWriterSourceInfo", 0},
        ErrorCase{"CsvPerNode", parser<LogWriterCSVSettings>(), "LogWriterCSVSettings --perNode=2",
                  "LogWriterCSVSettings", 0},
        ErrorCase{"JointOffset", parser<BVHJoint>(), "BVHJoint --offsetX=left", "BVHJoint", 0},
        ErrorCase{"BvhSeparator", parser<LogWriterBVHSettings>(), "LogWriterBVHSettings --separator=tab",
                  "LogWriterBVHSettings", 0},
        ErrorCase{"MatSampleCount", parser<LogWriterMATSettings>(), "LogWriterMATSettings --sampleCount=many",
                  "LogWriterMATSettings", 0},
        ErrorCase{"MatOlderVersion", parser<LogWriterMATSettings>(), "LogWriterMATSettings --matVersion=v7",
                  "LogWriterMATSettings", 0},
        ErrorCase{"V3dPointRate", parser<LogWriterV3DSettings>(), "LogWriterV3DSettings --enablePointRate=on1",
                  "LogWriterV3DSettings", 0},
        ErrorCase{"WriterTwice", parser<LogWriterSettings>(),
                  "LogWriterSettings --fileSettings=\"x\" --fileSettings=\"y\"", "LogWriterSettings", 0},
        ErrorCase{"ValidateNode", parser<ValidateFileSettings>(), "ValidateFileSettings --nodeID=x",
                  "ValidateFileSettings", 0},
        ErrorCase{"ReaderInterval", parser<LogReaderSettings>(), "LogReaderSettings --readInterval=fast",
                  "LogReaderSettings", 0},
        ErrorCase{"NestedColumnsInCsv", parser<LogWriterCSVSettings>(),
                  "LogWriterCSVSettings --columns=\"LogColumns --io=x\"", "LogColumns", 0},
        ErrorCase{"NestedColumnsInMat", parser<LogWriterMATSettings>(),
                  "LogWriterMATSettings --columns=\"LogColumns --gps=x\"", "LogColumns", 0},
        ErrorCase{"NestedColumnsInV3d", parser<LogWriterV3DSettings>(),
                  "LogWriterV3DSettings --columns=\"LogColumns --ima=x\"", "LogColumns", 0},
        ErrorCase{"NestedColumnsInWriter", parser<LogWriterSettings>(),
                  "LogWriterSettings --matSettings=\"LogWriterMATSettings --columns=\"LogColumns --adc=x\"\"",
                  "LogColumns", 0},
        ErrorCase{"NestedFileInWriter", parser<LogWriterSettings>(),
                  "LogWriterSettings --fileSettings=\"LogWriterFileSettings --maxFileSize=big\"",
                  "LogWriterFileSettings", 0},
        ErrorCase{"NestedValidateInReader", parser<LogReaderSettings>(),
                  "LogReaderSettings --validateSettings=\"ValidateFileSettings --validateHeader=x\"",
                  "ValidateFileSettings", 0}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavorin
