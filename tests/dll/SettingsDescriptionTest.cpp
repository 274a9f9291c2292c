// The option descriptions of the settings records: caption, keys in text
// order, nested records' help text.
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <functional>
#include <string>
#include <vector>

#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogColumns.h"
#include "dll/LogSettings.h"
#include "dll/OrientationSettings.h"
#include "dll/SocketSettings.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

// Checks what each settings record publishes as its Boost option description, without building a
// record. The describe helper turns a record type and its expected keys into a DescriptionCase,
// and the table at the end hands these rows to the one parameterised test. That test calls the
// stored function once, then compares the printed caption, the key order and the help text of
// nested records. The rows share no state, so they can run in any order.
struct DescriptionCase {
    std::string className;
    // Holds a pointer to the record's static function, which lets unrelated record types share one
    // table. It is called in the test body, not while the table is built.
    std::function<po::options_description()> describe;
    // Order counts here, because the whole list is compared at once.
    std::vector<std::string> keys;
    // The keys whose help text must follow the nested wording. A key left out of this list still
    // has its name and position checked through keys, but not its help text. An empty list skips
    // that check.
    std::vector<std::string> nestedKeys;
};

// Record appears in no argument, so it cannot be deduced and each row has to name it. The class
// name is passed as text as well, because the printed caption is compared with it.
template <class Record>
DescriptionCase describe(const std::string& className, std::vector<std::string> keys,
                         std::vector<std::string> nestedKeys = {})
{
    return {className, &Record::GetOptionDescription, std::move(keys), std::move(nestedKeys)};
}

// Adds nothing to the gtest base; it only gives the test access to its row through GetParam.
class SettingsDescription : public testing::TestWithParam<DescriptionCase> {};

TEST_P(SettingsDescription, CaptionKeysAndNestedHelp)
{
    // Kept in a local because options() returns a reference into the description, which has to
    // outlive the loop below.
    const po::options_description description = GetParam().describe();
    std::ostringstream printed;
    printed << description;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The record supplies "Allowed SerialSettings options"; Boost adds the colon and the
    // line break when printing. Including the line break means nothing may follow the caption on
    // its line.
    EXPECT_EQ(printed.str().rfind("Allowed " + GetParam().className + " options:\n", 0), 0u) << printed.str();

    std::vector<std::string> keys;
    // Boost keeps the options in the order they were added, so this collects the order in which
    // the record declares them.
    for (const auto& option : description.options()) {
        keys.push_back(option->long_name());
    }
    // A missing, extra, renamed or swapped key fails here. The check does not stop the test, so
    // the help texts below are still compared.
    EXPECT_EQ(keys, GetParam().keys);

    for (const auto& key : GetParam().nestedKeys) {
        // The false asks for the full name, so a mere prefix of a key does not count as found.
        // Boost throws when there is no match, which also fails the test. For serialSettings the
        // expected text is: Add serialSettings description, surround its options with "quotes".
        EXPECT_EQ(description.find(key, false).description(),
                  "Add " + key + " description, surround its options with \"quotes\"");
    }
}

// One row for each record. An option added to a record, removed or moved must be changed at the
// same place in its row. The class name becomes the last part of the test name, as in
// Records/SettingsDescription.CaptionKeysAndNestedHelp/SerialSettings, so it must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Records, SettingsDescription,
    testing::Values(
        describe<SerialSettings>("SerialSettings",
                                 {"device", "deviceName", "baudrate", "flowControl", "forcedProtocolVersion"}),
        describe<EthernetSettings>("EthernetSettings", {"adapterName", "macAddress", "protocolID", "gatewayID"}),
        describe<BLEConnSettings>("BLEConnSettings", {"macAddress", "deviceName", "payloadSize"}),
        describe<ExternalConnSettings>("ExternalConnSettings", {"name"}),
        describe<ConnectionSettings>(
            "ConnectionSettings",
            {"reliableUnrouted", "logThread", "sourceID", "maxDataBuffer", "lastOpened", "paddingMultiple",
             "reconnectInterval", "reconnectFirst", "keepAliveInterval", "serialSettings", "ethernetSettings",
             "externalConnSettings", "bleConnSettings"},
            {"serialSettings", "ethernetSettings", "externalConnSettings", "bleConnSettings"}),
        describe<MadgwickAlgorithmSettings>("MadgwickAlgorithmSettings", {"gainBeta"}),
        describe<ValentiAlgorithmSettings>("ValentiAlgorithmSettings",
                                           {"accelGain", "compassGain", "enableAdaptiveGain"}),
        describe<KalmanAlgorithmSettings>("KalmanAlgorithmSettings",
                                          {"accNoise", "compNoise", "gyroNoise", "gyroBiasNoise",
                                           "adjustToSamplingRate", "accMagnitudeThreshold"}),
        describe<VQFAlgorithmSettings>(
            "VQFAlgorithmSettings",
            {"tauAcc", "tauMag", "motionBiasEstEnabled", "restBiasEstEnabled", "magDistRejectionEnabled",
             "biasSigmaInit", "biasForgettingTime", "biasClip", "biasSigmaMotion", "biasVerticalForgettingFactor",
             "biasSigmaRest", "restMinTh", "restFilterTau", "restThGyr", "restThAcc", "magCurrentTau", "magRefTau",
             "magNormTh", "magDipTh", "magNewTime", "magNewFirstTime", "magNewMinGyr", "magMinUndisturbedTime",
             "magMaxRejectionTime", "magRejectionFactor"}),
        describe<BiasEstimationSettings>("BiasEstimationSettings",
                                         {"enableBiasEstimation", "biasAlpha", "gyroThreshold",
                                          "gyroDeltaThreshold", "accelThreshold", "useFixedBias", "gxFixedBias",
                                          "gyFixedBias", "gzFixedBias"}),
        describe<OrientationSettings>(
            "OrientationSettings",
            {"algorithm", "useCompass", "resetInRest", "initialYaw", "madgwickSettings", "valentiSettings",
             "kalmanSettings", "vqfSettings", "biasSettings"},
            {"madgwickSettings", "valentiSettings", "kalmanSettings", "vqfSettings", "biasSettings"}),
        describe<CalibrationSettings>(
            "CalibrationSettings",
            {"logfile", "maxBurst", "accelFilter", "compassFilter", "gyroFilter", "accelThresh", "compassThresh",
             "gyroThresh", "accelTarget", "compassTarget", "gyroTarget", "accelZeroOffset", "compassZeroOffset",
             "gyroZeroOffset"}),
        describe<SocketSettings>("SocketSettings", {"hostname", "port", "messageType", "reconnectDelay"}),
        describe<StreamFilter>("StreamFilter", {"forwardSamples", "forwardConfig", "forwardCommand", "forwardState",
                                                "forwardProgress"}),
        describe<LogColumns>("LogColumns",
                             {"sampleNumber", "seqNrSlotIndex", "nodeID", "lostSamples", "accelerometer", "compass",
                              "gyroscope", "rssi", "rtc", "quaternionEuler", "adc", "status", "accelerometerHighG",
                              "pressure", "temperature", "ima", "io", "custom", "gps", "statusRaw", "sensors"}),
        describe<LogWriterFileSettings>("LogWriterFileSettings",
                                        {"enableLogging", "logfile", "logFileType", "existBehaviour",
                                         "logfilePostfix", "maxFileSize", "maxDuration", "useFlashCreateDate"}),
        describe<LogWriterSourceInfo>("LogWriterSourceInfo",
                                      {"createDate", "description", "versionInfo", "originalFilename"}),
        describe<LogWriterCSVSettings>("LogWriterCSVSettings",
                                       {"perNode", "includeInfo", "columns", "usePrevious",
                                        "interpolateMissingSample", "onlyValidTimestamps", "onlyWithSamples",
                                        "includeAllConfigurations"}),
        describe<BVHJoint>("BVHJoint", {"name", "nodeID", "parentID", "childIndex", "offsetX", "offsetY", "offsetZ",
                                        "posX", "posY", "posZ"}),
        describe<LogWriterBVHSettings>("LogWriterBVHSettings", {"rotationAngle", "initialPositionTime",
                                                                "initialPositionDuration", "separator", "BVHJoint"}),
        describe<LogWriterMATSettings>("LogWriterMATSettings",
                                       {"columns", "sampleCount", "structName", "matFileVersion"}),
        describe<LogWriterV3DSettings>("LogWriterV3DSettings",
                                       {"columns", "usePrevious", "owner", "emptyValue", "enablePointRate",
                                        "pointRateStartTime", "enableAnalogRate", "analogRateStartTime"}),
        describe<LogWriterSettings>(
            "LogWriterSettings",
            {"fileSettings", "csvSettings", "bvhSettings", "matSettings", "v3dSettings", "sourceInfo"},
            {"fileSettings", "csvSettings", "matSettings", "v3dSettings", "sourceInfo"}),
        describe<ValidateFileSettings>("ValidateFileSettings", {"validateHeader", "nodeID", "hardwareType"}),
        describe<LogReaderSettings>("LogReaderSettings", {"logfile", "autoRead", "maxDataBuffer", "readInterval",
                                                          "writeReplay", "logFileType", "validateSettings"})),
    [](const testing::TestParamInfo<DescriptionCase>& info) { return info.param.className; });

}  // namespace
}  // namespace tavorin
