// The channel entries of the data-acquisition product, each through the
// list that dispatches it by ID.
#include <boost/program_options.hpp>

#include <memory>
#include <sstream>

#include "DescriptorTestSupport.h"
#include "data/config/VyraDAQAutoRail.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQMetadata.h"
#include "data/config/VyraDAQUserGPIO.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;
using test::narrow;

template <class List>
List readList(const Bytes& bytes)
{
    return List(bytes.data(), 0, static_cast<unsigned>(bytes.size()));
}

template <class List>
List listFromText(const std::wstring& entryText)
{
    // The two lists use different option names for their entries. The quotes keep the whole entry,
    // with its own spaces and options, as one value.
    const wchar_t* key = std::is_same_v<List, VyraDAQSettings> ? L" --channelConfig=\"" : L" --channelCapability=\"";
    return List(std::wstring(L"List") + key + entryText + L"\"");
}

template <class List>
auto entryFromText(const std::wstring& entryText)
{
    const List list = listFromText<List>(entryText);
    // This function returns a value, so the fatal ASSERT macros cannot be used in it. The at(0)
    // below throws on an empty list instead of reading past its end.
    EXPECT_EQ(list.descriptors.size(), 1u) << narrow(entryText);
    return list.descriptors.at(0);
}

// An entry as built, the bytes it writes; read back through the list it
// writes them again, and its text form reads back to itself.
template <class Base>
struct WriteCase {
    const char* name;
    // Called when the test runs, so the entry is not parsed while the case table is being built.
    std::function<std::shared_ptr<Base>()> make;
    Bytes bytes;
};

// Gives GoogleTest a readable name for the case in place of a dump of its members.
template <class Base>
void PrintTo(const WriteCase<Base>& c, std::ostream* out)
{
    *out << c.name;
}

template <class List, class Base>
void checkWritten(const WriteCase<Base>& c)
{
    Bytes bytes;
    // GetBytes appends to the vector, so it must start empty for the comparison with the expected
    // bytes.
    c.make()->GetBytes(bytes);
    EXPECT_EQ(hex(bytes), hex(c.bytes));
    const List read = readList<List>(bytes);
    // Stops this check before descriptors[0] is touched if the list did not produce exactly one
    // entry.
    ASSERT_EQ(read.descriptors.size(), 1u);
    // A list with a single entry writes just that entry's bytes, with no framing around them.
    EXPECT_EQ(hex(test::payloadBytes(read)), hex(bytes));
    // The text is taken from the entry as read, not as built. Values cut to their field width,
    // such as a range of 5 stored in 2 bits, would otherwise differ between the two texts.
    const std::wstring text = read.descriptors[0]->ToString();
    EXPECT_EQ(narrow(entryFromText<List>(text)->ToString()), narrow(text));
}

// The list picks the class by descrID, so the leading word can be a single letter. Text without
// descrID becomes an unknown entry that just carries its payload.
std::shared_ptr<VyraDAQChannelConfig> config(const wchar_t* text)
{
    return entryFromText<VyraDAQSettings>(text);
}

std::shared_ptr<VyraDAQChannelCapability> capability(const wchar_t* text)
{
    return entryFromText<VyraDAQCapabilities>(text);
}

// Returns a factory that creates a default entry on each call, applies the edit and hands it over
// as the base type Family. The edit is captured by value, so it outlives the expression that made
// the case.
template <class Entry, class Edit>
std::function<std::shared_ptr<typename Entry::Family>()> made(Edit edit)
{
    return [edit] {
        auto entry = std::make_shared<Entry>();
        edit(*entry);
        return entry;
    };
}

using ConfigCase = WriteCase<VyraDAQChannelConfig>;
class ConfigEntries : public testing::TestWithParam<ConfigCase> {};
TEST_P(ConfigEntries, Written) { checkWritten<VyraDAQSettings>(GetParam()); }

// The first byte is the descriptor ID and larger numbers are big-endian: gain 4660 becomes 12 34
// and bias 1 the float 3F 80 00 00. Values too wide for their field lose their high bits without
// an error: gain 65541 becomes 5, TEDS mode 17 becomes 1, and ADC osr 6 becomes 2, which sits two
// bits up and gives 0x08. The default cases show which fields do not start at 0, such as the 0xFF
// monitoring channel of the wake-up entry.
INSTANTIATE_TEST_SUITE_P(
    Golden, ConfigEntries,
    testing::Values(
        ConfigCase{"default input stage", [] { return std::make_shared<VyraDAQChannelConfigInputStage>(); },
                   {0x00, 0x00, 0x00}},
        ConfigCase{"input stage", [] { return config(L"I --descrID=0 --selectACDC=true --activeFrontEndSelect=2"); },
                   {0x00, 0x10, 0x02}},
        ConfigCase{"SEHV front end", [] { return config(L"S --descrID=1 --force1MInputImpOnAINP=true"); }, {0x01, 0x02}},
        ConfigCase{"DLV front end",
                   [] {
                       return config(L"VyraDAQChannelConfigDLVFrontEnd --descrID=2 --enable10mInputImp=true "
                                     L"--disableDrivenGuard=false --useSingleEndedMode=true");
                   },
                   {0x02, 0x05}},
        ConfigCase{"DCA range cut to 2 bits",
                   [] { return config(L"D --descrID=3 --useSingleEndedMode=true --rangeSelect=5 "
                                      L"--cornerFreqBinSelect=2"); },
                   {0x03, 0x16}},
        ConfigCase{"default gain", [] { return std::make_shared<VyraDAQChannelConfigHardwareGain>(); },
                   {0x04, 0x00, 0x00}},
        ConfigCase{"gain 4660", [] { return config(L"G --descrID=4 --gain=4660"); }, {0x04, 0x12, 0x34}},
        ConfigCase{"gain 65541 kept in 16 bits", [] { return config(L"G --descrID=4 --gain=65541"); },
                   {0x04, 0x00, 0x05}},
        ConfigCase{"bias 1", [] { return config(L"B --descrID=5 --bias=1"); }, {0x05, 0x3F, 0x80, 0x00, 0x00}},
        ConfigCase{"bias -2.5", [] { return config(L"B --descrID=5 --bias=-2.5"); }, {0x05, 0xC0, 0x20, 0x00, 0x00}},
        ConfigCase{"current source on at 0.004",
                   [] { return config(L"C --descrID=6 --enableCurrentSource=true --current=0.004"); },
                   {0x06, 0x01, 0x3B, 0x83, 0x12, 0x6F}},
        ConfigCase{"user power all", [] { return config(L"P --descrID=7 --enableUserPower=true "
                                                        L"--autoEnableUserPower=true --userPowerDuringSleep=true"); },
                   {0x07, 0x07}},
        ConfigCase{"user power auto only", [] { return config(L"P --descrID=7 --autoEnableUserPower=true"); },
                   {0x07, 0x02}},
        ConfigCase{"TEDS mode 5", [] { return config(L"T --descrID=8 --tedsMode=5"); }, {0x08, 0x05}},
        ConfigCase{"TEDS mode 17 cut to 4 bits", [] { return config(L"T --descrID=8 --tedsMode=17"); }, {0x08, 0x01}},
        ConfigCase{"default auto-rail", [] { return std::make_shared<VyraDAQChannelConfigAutoRail>(); },
                   {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        ConfigCase{"auto-rail",
                   [] { return config(L"A --descrID=9 --enableAutoRail=true --enableAutoRailSignalFollower=true "
                                      L"--maxSignalAmplitude=2 --requiredSignalHeadroom=0.25"); },
                   {0x09, 0x03, 0x40, 0x00, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00}},
        ConfigCase{"default wake-up", [] { return std::make_shared<VyraDAQChannelConfigWakeupSource>(); },
                   {0x0A, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        ConfigCase{"wake-up",
                   made<VyraDAQChannelConfigWakeupSource>([](VyraDAQChannelConfigWakeupSource& e) {
                       // The two flags give 0x05, bits 0 and 2; the alternate source flag between
                       // them stays clear.
                       e.useAsWakeupSource = e.wirelessStreamWhileMonitoring = true;
                       // Both modes share one byte, the detector mode in the high half and the
                       // monitoring mode in the low half: 2 and 1 give 0x21. That byte lies
                       // between the event channel 03 and the monitoring channel 04.
                       e.eventChannel = 3, e.detectorMode = 2, e.monitoringMode = 1, e.monitoringChannel = 4;
                       // Delay and hold-off take one byte each, 0A and 14. The thresholds follow
                       // as big-endian floats, lower before higher: 0.5 is 3F 00 00 00 and 1.5 is
                       // 3F C0 00 00.
                       e.monitoringSwitchDelay = 10, e.eventHoldOff = 20, e.lowerThreshold = 0.5f;
                       e.higherThreshold = 1.5f;
                   }),
                   {0x0A, 0x05, 0x03, 0x21, 0x04, 0x0A, 0x14, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0xC0, 0x00, 0x00}},
        ConfigCase{"wake-up detector mode 18 cut to 4 bits", [] { return config(L"W --descrID=10 --detectorMode=18"); },
                   {0x0A, 0x00, 0x00, 0x20, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        ConfigCase{"trigger source", [] { return std::make_shared<VyraDAQChannelConfigTriggerSource>(); },
                   {0x0B, 0x00, 0x00, 0x00, 0x00, 0x00}},
        ConfigCase{"default LED", [] { return std::make_shared<VyraDAQChannelConfigLedBehavior>(); },
                   {0x0C, 0x00, 0x00, 0x00}},
        ConfigCase{"LED with one behaviour byte",
                   [] { return config(L"L --descrID=12 --enableLedOverride=true --ledBehavior='[0,1) 7F'"); },
                   {0x0C, 0x01, 0x7F, 0x00}},
        ConfigCase{"ADC override", [] { return config(L"A --descrID=13 --enableAdcOverride=true --osrSelect=2 "
                                                      L"--filterSelect=1"); },
                   {0x0D, 0x19}},
        ConfigCase{"ADC osr 6 cut to 2 bits", [] { return config(L"A --descrID=13 --osrSelect=6"); }, {0x0D, 0x08}},
        ConfigCase{"default user GPIO", [] { return std::make_shared<VyraDAQChannelConfigUserGPIO>(); },
                   {0x0E, 0x00, 0x00, 0x00}},
        ConfigCase{"user GPIO mode 0",
                   made<VyraDAQChannelConfigUserGPIO>([](VyraDAQChannelConfigUserGPIO& e) {
                       // The mode is in the low two bits and the enable flag is bit 2, while the
                       // edges use bits 4 and 5, hence 0x34 for mode 0 with all three set.
                       e.enableUserGPIO = e.triggerOnRisingEdge = e.triggerOnFallingEdge = true;
                       // In mode 0 the last two bytes are event channel and hold-off. The reserved
                       // value is set to 0xFFFF to show that none of it is written.
                       e.eventChannel = 3, e.eventHoldOff = 10, e.reserved = 0xFFFF;
                   }),
                   {0x0E, 0x34, 0x03, 0x0A}},
        ConfigCase{"user GPIO mode 1 drops the edges",
                   made<VyraDAQChannelConfigUserGPIO>([](VyraDAQChannelConfigUserGPIO& e) {
                       // Mode 1 uses the same two bytes for the reserved value, 4660 = 0x1234. The
                       // first byte is 0x05, enable plus mode 1, without the rising edge.
                       e.gpioMode = 1, e.enableUserGPIO = e.triggerOnRisingEdge = true, e.reserved = 4660;
                       // Has no place in mode 1, so the 9 must not appear in the output.
                       e.eventChannel = 9;
                   }),
                   {0x0E, 0x05, 0x12, 0x34}},
        ConfigCase{"user GPIO mode 2",
                   made<VyraDAQChannelConfigUserGPIO>([](VyraDAQChannelConfigUserGPIO& e) { e.gpioMode = 2; }),
                   {0x0E, 0x02, 0x00, 0xFF, 0x03, 0x00, 0x78, 0, 0, 0, 0, 0, 0, 0, 0}},
        ConfigCase{"user GPIO mode 2 with a modulus",
                   made<VyraDAQChannelConfigUserGPIO>([](VyraDAQChannelConfigUserGPIO& e) {
                       // The entry stays at 15 bytes: the modulus 12 34 is inserted after the
                       // sampling block, and the trailing data shrinks from eight bytes to six.
                       e.gpioMode = 2, e.analogIn.adoptMod = true, e.analogIn.mod = 0x1234;
                       // Word size 12 is written as 0x58 and the default 16 as 0x78: the upper
                       // five bits hold the size minus one, 11 and 15.
                       e.analogIn.samplingChannel = 7, e.analogIn.wordSize = 12;
                   }),
                   {0x0E, 0x02, 0x00, 0x07, 0x0B, 0x00, 0x58, 0x12, 0x34, 0, 0, 0, 0, 0, 0}},
        ConfigCase{"user calibration on", [] { return config(L"U --descrID=15 --enableUserCalibration=true"); },
                   {0x0F, 0x01}},
        ConfigCase{"metadata", [] { return config(L"M --descrID=16 --metadata='[0,3) 414243'"); },
                   {0x10, 0x03, 0x41, 0x42, 0x43}},
        ConfigCase{"empty metadata", [] { return std::make_shared<VyraDAQChannelConfigMetadata>(); }, {0x10, 0x00}},
        ConfigCase{"unknown", [] { return config(L"X --payload='[0,3) 20AABB'"); }, {0x20, 0xAA, 0xBB}}));

using CapabilityCase = WriteCase<VyraDAQChannelCapability>;
class CapabilityEntries : public testing::TestWithParam<CapabilityCase> {};
TEST_P(CapabilityEntries, Written) { checkWritten<VyraDAQCapabilities>(GetParam()); }

// Front-end capabilities pack a 4-bit hardware ID and a 20-bit specific value into three bytes.
// Hardware 17 is cut to 1 and 1048577, which is 0x100001, also to 1, giving 10 00 01. The wake-up
// byte has three flags in bits 4 to 6 above a 4-bit hardware ID, so all three with ID 5 give 0x75.
// Trigger source and LED have no data, so their ID is the whole entry.
INSTANTIATE_TEST_SUITE_P(
    Golden, CapabilityEntries,
    testing::Values(
        CapabilityCase{"input stage", [] { return capability(L"I --descrID=0 --acCouplingSupported=true"); },
                       {0x00, 0x80}},
        CapabilityCase{"default SEHV front end",
                       [] { return std::make_shared<VyraDAQChannelCapabilitySEHVFrontEnd>(); }, {0x01, 0, 0, 0}},
        CapabilityCase{"DLV front end cut to its bits",
                       [] { return capability(L"D --descrID=2 --hardwareID=17 --hardwareSpecific=1048577"); },
                       {0x02, 0x10, 0x00, 0x01}},
        CapabilityCase{"DCA front end", [] { return capability(L"D --descrID=3 --hardwareID=2 --hardwareSpecific=256"); },
                       {0x03, 0x20, 0x01, 0x00}},
        CapabilityCase{"gain", [] { return capability(L"G --descrID=4 --gainStepSize=10 --gainBits=3"); },
                       {0x04, 0x0A, 0x03}},
        CapabilityCase{"bias", [] { return capability(L"B --descrID=5 --hardwareID=7"); }, {0x05, 0x07}},
        CapabilityCase{"current source", [] { return capability(L"C --descrID=6 --hardwareID=255"); }, {0x06, 0xFF}},
        CapabilityCase{"user power", [] { return capability(L"P --descrID=7 --reserved=170"); }, {0x07, 0xAA}},
        CapabilityCase{"TEDS class 2", [] { return capability(L"T --descrID=8 --class2supported=true"); },
                       {0x08, 0x02}},
        CapabilityCase{"auto-rail",
                       [] { return capability(L"A --descrID=9 --dynamicSignalAmplitudeFollowerSupported=true"); },
                       {0x09, 0x01}},
        CapabilityCase{"wake-up",
                       [] { return capability(L"W --descrID=10 --thresholdDetectWhileOffSupported=true "
                                              L"--lowResCapturewhileOffSupported=true "
                                              L"--wakeupFromUserGPIOSupported=true --hardwareID=5"); },
                       {0x0A, 0x75}},
        CapabilityCase{"trigger source", [] { return std::make_shared<VyraDAQChannelCapabilityTriggerSource>(); },
                       {0x0B}},
        CapabilityCase{"LED", [] { return std::make_shared<VyraDAQChannelCapabilityLedBehavior>(); }, {0x0C}},
        CapabilityCase{"ADC", [] { return capability(L"A --descrID=13 --hardwareID=7"); }, {0x0D, 0x07}},
        CapabilityCase{"user GPIO", [] { return capability(L"U --descrID=14 --analogSamplingSupported=true "
                                                           L"--hardwareID=3"); },
                       {0x0E, 0x13}},
        CapabilityCase{"user GPIO hardware 20 cut to 4 bits",
                       [] { return capability(L"U --descrID=14 --hardwareID=20"); }, {0x0E, 0x04}},
        CapabilityCase{"user calibration", [] { return capability(L"U --descrID=15 --userCalibrationSupported=true"); },
                       {0x0F, 0x01}},
        CapabilityCase{"metadata", [] { return capability(L"M --descrID=16 --metadataSupported=true"); },
                       {0x10, 0x01, 0x00}},
        CapabilityCase{"unknown", [] { return capability(L"X --payload='[0,2) 1199'"); }, {0x11, 0x99}}));

// Bytes read through the list: the entry's text form, and what it writes
// back (bits that no field holds come back as 0).
struct ReadCase {
    const char* name;
    // Chooses the list class, because the same ID means different entries in the two lists: 4 is a
    // gain setting in one and a gain step description in the other.
    bool capability;
    Bytes bytes;
    // Differs from the input where bits have no field, so a round trip is not promised for
    // arbitrary bytes.
    Bytes written;
    std::string text;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class EntriesRead : public testing::TestWithParam<ReadCase> {};

template <class List>
void checkRead(const ReadCase& c)
{
    const List list = readList<List>(c.bytes);
    // Fatal on purpose, since the next line indexes the first entry.
    ASSERT_EQ(list.descriptors.size(), 1u);
    EXPECT_EQ(narrow(list.descriptors[0]->ToString()), c.text);
    EXPECT_EQ(hex(test::payloadBytes(list)), hex(c.written));
}

TEST_P(EntriesRead, TextAndBytesWritten)
{
    if (GetParam().capability) {
        checkRead<VyraDAQCapabilities>(GetParam());
    } else {
        checkRead<VyraDAQSettings>(GetParam());
    }
}

// Inputs with many bits set show which ones are kept: 0xFF in the wake-up flags comes back as 0x07
// and in the ADC byte as 0x1F. User GPIO byte 0x35 has the edge bits set, but in mode 1 they are
// not read, so it is written as 0x05. ID 0x20 is unknown: the entry reports descrID 17, while its
// payload keeps the original ID as first byte, so writing reproduces 0x20 and not 0x11.
INSTANTIATE_TEST_SUITE_P(
    Golden, EntriesRead,
    testing::Values(
        ReadCase{"input stage keeps bit 4", false, {0x00, 0xFF, 0x07}, {0x00, 0x10, 0x07},
                 "VyraDAQChannelConfigInputStage --descrID=0 --selectACDC=true --activeFrontEndSelect=7"},
        ReadCase{"current source flag from bit 0", false, {0x06, 0xFF, 0, 0, 0, 0}, {0x06, 0x01, 0, 0, 0, 0},
                 "VyraDAQChannelConfigCurrentSource --descrID=6 --enableCurrentSource=true --current=0"},
        ReadCase{"user power high bits dropped", false, {0x07, 0xF8}, {0x07, 0x00},
                 "VyraDAQChannelConfigUserPower --descrID=7 --enableUserPower=false --autoEnableUserPower=false "
                 "--userPowerDuringSleep=false"},
        ReadCase{"TEDS mode from 4 bits", false, {0x08, 0xF5}, {0x08, 0x05},
                 "VyraDAQChannelConfigTEDS --descrID=8 --tedsMode=5"},
        ReadCase{"wake-up flags", false,
                 {0x0A, 0xFF, 0x03, 0x21, 0x04, 0x0A, 0x14, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0xC0, 0x00, 0x00},
                 {0x0A, 0x07, 0x03, 0x21, 0x04, 0x0A, 0x14, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0xC0, 0x00, 0x00},
                 "VyraDAQChannelConfigWakeupSource --descrID=10 --useAsWakeupSource=true "
                 "--useAlternateSourceUserGPIO=true --wirelessStreamWhileMonitoring=true --eventChannel=3 "
                 "--detectorMode=2 --monitoringMode=1 --monitoringChannel=4 --monitoringSwitchDelay=10 "
                 "--eventHoldOff=20 --lowerThreshold=0.5 --higherThreshold=1.5"},
        ReadCase{"trigger source ignores its bytes", false, {0x0B, 0x12, 0x34, 0x56, 0x78, 0x9A},
                 {0x0B, 0, 0, 0, 0, 0}, "VyraDAQChannelConfigTriggerSource --descrID=11"},
        ReadCase{"LED behaviour", false, {0x0C, 0x01, 0xAB, 0xCD}, {0x0C, 0x01, 0xAB, 0xCD},
                 "VyraDAQChannelConfigLedBehavior --descrID=12 --enableLedOverride=true --ledBehavior='[0,2) ABCD'"},
        ReadCase{"ADC all bits", false, {0x0D, 0xFF}, {0x0D, 0x1F},
                 "VyraDAQChannelConfigADC --descrID=13 --enableAdcOverride=true --osrSelect=3 --filterSelect=3"},
        ReadCase{"user GPIO mode 1 reads no edge", false, {0x0E, 0x35, 0x12, 0x34}, {0x0E, 0x05, 0x12, 0x34},
                 "VyraDAQChannelConfigUserGPIO --descrID=14 --enableUserGPIO=true --gpioMode=1 "
                 "--triggerOnRisingEdge=false --triggerOnFallingEdge=false --eventChannel=0 --eventHoldOff=0 "
                 "--reserved=4660 --analogIn=\"SingleAxisConfig --headerRevision=1 --sensorRevision=0 --sensorID=9 "
                 "--descriptorType=0 --unparsedData='[0,0) ' --instanceMask=0 --samplingChannel=255 --wordSize=16 "
                 "--enableSampling=true --enableTransmit=true --enableLogging=false --adoptMod=false --mod=1 "
                 "--wakeupFromLowPower=false --adoptScale=false --scale1=1 --adoptOffset=false --offset1=0 "
                 "--sensitivity=1\""},
        ReadCase{"user calibration from bit 0", false, {0x0F, 0xFF}, {0x0F, 0x01},
                 "VyraDAQChannelConfigUserCalibration --descrID=15 --enableUserCalibration=true"},
        ReadCase{"four metadata bytes", false, {0x10, 0x04, 0x01, 0x02, 0x03, 0x04}, {0x10, 0x04, 0x01, 0x02, 0x03, 0x04},
                 "VyraDAQChannelConfigMetadata --descrID=16 --metadata='[0,4) 01020304 '"},
        ReadCase{"ID 20 takes the rest", false, {0x20, 0x01, 0x02}, {0x20, 0x01, 0x02},
                 "VyraDAQChannelConfigUnknown --descrID=17 --payload='[0,3) 200102'"},
        ReadCase{"front-end hardware", true, {0x03, 0x20, 0x01, 0x00}, {0x03, 0x20, 0x01, 0x00},
                 "VyraDAQChannelCapabilityDCAFrontEnd --descrID=3 --hardwareID=2 --hardwareSpecific=256"},
        ReadCase{"gain steps", true, {0x04, 0x0A, 0x03}, {0x04, 0x0A, 0x03},
                 "VyraDAQChannelCapabilityHardwareGain --descrID=4 --gainStepSize=10 --gainBits=3"},
        ReadCase{"TEDS both classes", true, {0x08, 0x03}, {0x08, 0x03},
                 "VyraDAQChannelCapabilityTEDS --descrID=8 --class1supported=true --class2supported=true"},
        ReadCase{"TEDS no class", true, {0x08, 0xFC}, {0x08, 0x00},
                 "VyraDAQChannelCapabilityTEDS --descrID=8 --class1supported=false --class2supported=false"},
        ReadCase{"auto-rail from bit 0", true, {0x09, 0xFE}, {0x09, 0x00},
                 "VyraDAQChannelCapabilityAutoRail --descrID=9 --dynamicSignalAmplitudeFollowerSupported=false"},
        ReadCase{"wake-up bit 7 dropped", true, {0x0A, 0x80}, {0x0A, 0x00},
                 "VyraDAQChannelCapabilityWakeupSource --descrID=10 --thresholdDetectWhileOffSupported=false "
                 "--lowResCapturewhileOffSupported=false --wakeupFromUserGPIOSupported=false --hardwareID=0"},
        ReadCase{"user GPIO", true, {0x0E, 0x2A}, {0x0E, 0x2A},
                 "VyraDAQChannelCapabilityUserGPIO --descrID=14 --analogSamplingSupported=false "
                 "--inputTriggerSupported=true --hardwareID=10"},
        ReadCase{"user calibration off", true, {0x0F, 0x00}, {0x0F, 0x00},
                 "VyraDAQChannelCapabilityUserCalibration --descrID=15 --userCalibrationSupported=false"},
        ReadCase{"metadata second byte dropped", true, {0x10, 0x01, 0xFF}, {0x10, 0x01, 0x00},
                 "VyraDAQChannelCapabilityMetadata --descrID=16 --metadataSupported=true"},
        ReadCase{"ID 32 is one byte", true, {0x20}, {0x20},
                 "VyraDAQChannelCapabilityUnknown --descrID=17 --payload='[0,1) 20'"}));

TEST(VyraDAQEntries, UserGPIOAnalogInput)
{
    // 0x06 is the enable flag, 4, plus mode 2. The five bytes after it are a sampling block
    // without a descriptor header, and eight further bytes follow.
    const Bytes bytes{0x0E, 0x06, 0x81, 0x05, 0x03, 0xF0, 0x7B, 1, 2, 3, 4, 5, 6, 7, 8};
    const VyraDAQChannelConfigUserGPIO entry(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_TRUE(entry.enableUserGPIO);
    EXPECT_EQ(entry.gpioMode, 2);
    // Sensor ID and header revision are not in the bytes; the entry supplies 9 and 1 itself.
    EXPECT_EQ(entry.analogIn.GetSensorID(), 9);
    EXPECT_EQ(entry.analogIn.GetHeaderRevision(), 1);
    EXPECT_EQ(entry.analogIn.GetLength(), 15u);
    EXPECT_EQ(entry.analogIn.instanceMask, 0x81);
    EXPECT_EQ(entry.analogIn.samplingChannel, 5);
    // The bytes after the sampling block are kept uninterpreted, which lets the entry write them
    // back unchanged.
    EXPECT_EQ(entry.analogIn.GetUnparsedData(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(test::bytesOf(entry), bytes);

    // Without the key the analog input is the single-axis text default,
    // sensor 0 with a revision-0 header.
    const VyraDAQChannelConfigUserGPIO fromText(L"U --descrID=14 --gpioMode=2");
    // This differs from an entry made by the default constructor or read from bytes, whose analog
    // input has sensor 9 and header revision 1. Code must not assume the same sensor for both
    // origins.
    EXPECT_EQ(fromText.analogIn.GetSensorID(), 0);
    EXPECT_EQ(fromText.analogIn.GetHeaderRevision(), 0);

    const struct {
        unsigned parameter;
        unsigned length;
    } lengths[] = {{0, 4}, {1, 4}, {2, 15}, {3, 1}, {6, 1}};
    // The length depends on the mode: 4 bytes for modes 0 and 1, 15 for mode 2, and the ID alone
    // for others. The argument is the mode and not the raw flags byte, since 6 gives 1 although
    // its low two bits are 2.
    for (const auto& c : lengths) {
        EXPECT_EQ(entry.GetLength(c.parameter), c.length) << c.parameter;
    }
}

TEST(VyraDAQEntries, TextForms)
{
    VyraDAQChannelConfigInputStage inputStage;
    inputStage.activeFrontEndSelect = 2;
    EXPECT_EQ(narrow(inputStage.ToString()),
              "VyraDAQChannelConfigInputStage --descrID=0 --selectACDC=false --activeFrontEndSelect=2");
    EXPECT_EQ(narrow(VyraDAQChannelConfigHardwareGain().ToString()), "VyraDAQChannelConfigHardwareGain --descrID=4 --gain=0");
    EXPECT_EQ(narrow(VyraDAQChannelCapabilityTriggerSource().ToString()),
              "VyraDAQChannelCapabilityTriggerSource --descrID=11");
    // Floats print with six significant digits, so a text round trip can lose precision: 0.1234567
    // becomes 0.123457. Very small values switch to exponent form, as the next check shows.
    EXPECT_EQ(narrow(config(L"B --descrID=5 --bias=0.1234567")->ToString()),
              "VyraDAQChannelConfigHardwareBias --descrID=5 --bias=0.123457");
    EXPECT_EQ(narrow(config(L"C --descrID=6 --current=0.00001")->ToString()),
              "VyraDAQChannelConfigCurrentSource --descrID=6 --enableCurrentSource=false --current=1e-05");

    // The ID comes from the text, not the class: without descrID an entry is
    // unknown; undeclared keys pass unnoticed.
    const VyraDAQChannelConfigHardwareGain gain(L"G --gain=3 --colour=blue");
    EXPECT_EQ(gain.GetDescrID(), VyraDAQDescriptorID::Unknown);
    // The gain is still read although the entry counts as unknown, because the class parses its
    // own options whatever the ID.
    EXPECT_EQ(gain.gain, 3);
    // The ID is narrowed to 8 bits without an error: 300 - 256 = 44. The result need not match a
    // named enumerator.
    EXPECT_EQ(VyraDAQChannelCapabilityADC(L"A --descrID=300").GetDescrID(), static_cast<VyraDAQDescriptorID>(44));

    const struct {
        std::function<void()> read;
        const char* message;
    } failures[] = {
        {[] { VyraDAQChannelConfigCurrentSource(L"C --descrID=6 --current=abc"); },
         "VyraDAQChannelConfigCurrentSource exception: "},
        {[] { VyraDAQChannelConfigUserGPIO(L"U --descrID=14 --gpioMode=abc"); },
         "VyraDAQChannelConfigUserGPIO exception: "},
        {[] { VyraDAQChannelConfigUserGPIO(L"U --descrID=14 --scale1=wide"); },
         "VyraDAQChannelConfigUserGPIO exception: "},
        {[] { VyraDAQChannelCapabilityTEDS(L"T --class1supported=maybe"); }, "VyraDAQChannelCapabilityTEDS exception: "},
        {[] { VyraDAQChannelConfigMetadata(L"M --descrID=x"); }, "VyraDAQChannelConfig exception: "},
        {[] { VyraDAQChannelCapabilityUnknown(L"X --descrID=1 --descrID=2"); }, "VyraDAQChannelCapability exception: "},
    };
    // The prefix tells which layer failed: an entry's own options are reported under its class
    // name, while descrID, including a repeated one, is reported by the common base. A bad scale1
    // given directly to the user GPIO is reported by that class, so it accepts the analog input's
    // options at its own level too.
    for (const auto& c : failures) {
        test::LogCapture log(-1);
        EXPECT_EQ(test::errorOf(c.read).rfind(c.message, 0), 0u) << c.message;
        // One failure must leave one log line. ASSERT stops here if there is none, before
        // Texts()[0] is read.
        ASSERT_EQ(log.Texts().size(), 1u) << c.message;
        EXPECT_EQ(log.Texts()[0].rfind(c.message, 0), 0u) << log.Texts()[0];
    }

    std::ostringstream printed;
    printed << VyraDAQChannelConfigUserGPIO::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("VyraDAQChannelConfigUserGPIO Options:", 0), 0u);
    // The option list includes options of the analog input, such as samplingChannel, next to the
    // entry's own.
    for (const char* key : {"--descrID", "--samplingChannel", "--gpioMode", "--analogIn"}) {
        EXPECT_NE(printed.str().find(key), std::string::npos) << key;
    }
    // Clears the collected text; otherwise the next prefix check would still see the earlier
    // description at position 0.
    printed.str("");
    printed << VyraDAQChannelCapability::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("VyraDAQChannelCapability Options:", 0), 0u);
}

TEST(VyraDAQEntries, ReadersStayWithinTheirLength)
{
    const Bytes metadata{0x10, 0x05, 0x41, 0x42};
    // The count byte says 5 but two bytes follow. Metadata takes what is there instead of failing,
    // unlike the fixed-size fields below.
    EXPECT_EQ(VyraDAQChannelConfigMetadata(metadata.data(), 4).metadata, (Bytes{0x41, 0x42}));

    const struct {
        std::function<void(const unsigned char*, unsigned)> read;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {[](const unsigned char* d, unsigned l) { VyraDAQChannelConfigHardwareGain(d, l); }, {0x04, 0x12},
         "VyraDAQChannelConfigHardwareGain too short for gain"},
        {[](const unsigned char* d, unsigned l) { VyraDAQChannelConfigWakeupSource(d, l); },
         {0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VyraDAQChannelConfigWakeupSource too short for higherThreshold"},
        {[](const unsigned char* d, unsigned l) { VyraDAQChannelConfigUserGPIO(d, l); }, {0x0E},
         "VyraDAQChannelConfigUserGPIO too short for enableUserGPIO"},
        {[](const unsigned char* d, unsigned l) { VyraDAQChannelConfigUserGPIO(d, l); },
         {0x0E, 0x02, 0x00, 0xFF, 0x03}, "SamplerConfig too short for sampling block"},
        {[](const unsigned char* d, unsigned l) { VyraDAQChannelConfigMetadata(d, l); }, {}, 
         "VyraDAQChannelConfigMetadata too short for metadata count"},
        {[](const unsigned char* d, unsigned l) { VyraDAQChannelCapabilitySEHVFrontEnd(d, l); }, {0x01, 0x00, 0x00},
         "VyraDAQChannelCapabilitySEHVFrontEnd too short for hardwareID"},
    };
    // The error names the field at which the data ran out. A wake-up entry of 14 bytes lacks one
    // byte of its last float, so it fails at higherThreshold. In GPIO mode 2 with three of the
    // five block bytes, the failure comes from the sampler part and has that name. Empty metadata
    // fails at its count.
    for (const auto& c : cases) {
        const auto copy = test::exactCopy(c.bytes, c.bytes.size());
        test::LogCapture log(0);
        // The reader is given a copy and its exact byte count, so the error has to come from the
        // length and not from the content.
        EXPECT_EQ(test::errorOf([&] { c.read(copy.get(), static_cast<unsigned>(c.bytes.size())); }), c.error);
        EXPECT_TRUE(test::logged(log, c.error)) << c.error;
    }
}

TEST(VyraDAQEntries, WritersAppendExactlyTheirLength)
{
    // The length follows the ID, not the class. ID 7 has 2 bytes, but the gain class produces 07
    // 12 34, so its last byte is left out.
    auto foreign = std::make_shared<VyraDAQChannelConfigHardwareGain>(L"G --descrID=7 --gain=4660");
    // Mode 3 has a length of 1, so the flags byte and the two bytes after it are dropped and the
    // ID alone remains.
    auto modeThree = std::make_shared<VyraDAQChannelConfigUserGPIO>(L"U --descrID=14 --gpioMode=3");
    // The entry has room for two behaviour bytes after the ID and the override flag, so CC is left
    // out.
    auto longBehaviour = std::make_shared<VyraDAQChannelConfigLedBehavior>(L"L --descrID=12 --ledBehavior='[0,3) AABBCC'");
    auto longAnalogIn = std::make_shared<VyraDAQChannelConfigUserGPIO>();
    longAnalogIn->gpioMode = 2;
    // Replaces the default input, whose five block bytes and eight data bytes fill the 13
    // available. This one writes an offset, a scale and a sensitivity, and with the modulus
    // enabled next it outgrows the space. The two sensitivity bytes are what gets lost.
    longAnalogIn->analogIn = SingleAxisConfig(0, 1, 0);
    longAnalogIn->analogIn.adoptMod = true;
    // Unknown ID 44 has a length of 1. The unknown case in the table above keeps its whole payload
    // because it has no descrID of its own and so carries the Unknown ID.
    auto unknownAbove = std::make_shared<VyraDAQChannelConfigUnknown>(L"X --descrID=44 --payload='[0,2) 2C01'");

    const struct {
        std::shared_ptr<VyraDAQChannelConfig> entry;
        Bytes bytes;
        const char* line;
    } cases[] = {
        {foreign, {0x07, 0x12}, "VyraDAQChannelConfigHardwareGain descrID=7 does not fit its 2 bytes: 1 bytes left out"},
        {modeThree, {0x0E}, "VyraDAQChannelConfigUserGPIO descrID=14 does not fit its 1 bytes: 3 bytes left out"},
        {longBehaviour, {0x0C, 0x00, 0xAA, 0xBB},
         "VyraDAQChannelConfigLedBehavior descrID=12 does not fit its 4 bytes: 1 bytes left out"},
        // A barometer's 7-byte block, 24-bit offset and scale and the sensitivity: 15 bytes for 13.
        {longAnalogIn, {0x0E, 0x02, 0x00, 0xFF, 0x3B, 0x00, 0x78, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00},
         "VyraDAQChannelConfigUserGPIO descrID=14 does not fit its 15 bytes: 2 bytes left out"},
        {unknownAbove, {0x2C}, "VyraDAQChannelConfigUnknown descrID=44 does not fit its 1 bytes: 1 bytes left out"},
    };
    for (const auto& c : cases) {
        test::LogCapture log(-1);
        // The byte already present shows that writers append behind existing content and that
        // cutting an entry removes nothing before it.
        Bytes bytes{0xEE};
        c.entry->GetBytes(bytes);
        EXPECT_EQ(hex(bytes), hex(Bytes{0xEE}) + hex(c.bytes)) << c.line;
        // Cutting does not throw, so this single log line is the sign that bytes were lost.
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
    }

    // More metadata than its count byte holds is refused, not wrapped.
    VyraDAQSettings list;
    auto metadata = std::make_shared<VyraDAQChannelConfigMetadata>();
    // One more than a count byte can express; wrapped to 8 bits, the count would read 0 in front
    // of 256 data bytes.
    metadata->metadata.assign(256, 0x55);
    // The valid gain entry comes first, so a list that appended entry by entry would already have
    // added its three bytes when the second one fails.
    list.descriptors = {std::make_shared<VyraDAQChannelConfigHardwareGain>(), metadata};
    test::LogCapture log(0);
    Bytes bytes{0xEE};
    EXPECT_EQ(test::errorOf([&] { list.GetBytes(bytes, 0); }), "VyraDAQChannelConfigMetadata too long");
    // A failed list write must leave the caller's buffer as it was, with nothing from the entries
    // before the failing one.
    EXPECT_EQ(bytes, Bytes{0xEE});
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"VyraDAQChannelConfigMetadata too long: 256 bytes, max=255"});
    // The list holds the same object through its shared pointer, so shortening it here is enough
    // to make the list writable.
    metadata->metadata.pop_back();
    // Three bytes of gain, then ID, count and 255 data bytes: 3 + 257.
    EXPECT_EQ(test::payloadBytes(list).size(), 3u + 257u);
}

}  // namespace
}  // namespace tavorin
