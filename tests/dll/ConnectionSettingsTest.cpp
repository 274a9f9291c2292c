// Connection settings and the serial, Ethernet, Bluetooth LE and external
// records nested in them.
#include "dll/ConnectionSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "SettingsTestSupport.h"

namespace tavorin {
namespace {

using test::narrow;
using test::reread;
using test::textOf;
using test::wide;

// The text of an untouched record, with options in the order they are written. The nested records
// stand in double quotes and their own strings in single quotes. The connection type and the
// record's own name do not appear, so two records that differ only in those give the same text.
const char* const kDefaultConnectionText =
    "ConnectionSettings --reliableUnrouted=true --logThread=true --sourceID=0 --maxDataBuffer=0 --lastOpened='' "
    "--paddingMultiple=4 --reconnectInterval=0 --reconnectFirst=false --keepAliveInterval=0 "
    "--serialSettings=\"SerialSettings --device='' --deviceName='' --baudrate=460800 --flowControl=1 "
    "--forcedProtocolVersion=-1\" "
    "--ethernetSettings=\"EthernetSettings --adapterName='' --macAddress='' --protocolID=47806 --gatewayID=0\" "
    "--externalConnSettings=\"ExternalConnSettings --name=''\" "
    "--bleConnSettings=\"BLEConnSettings --macAddress='' --deviceName='' --payloadSize=20\"";

TEST(SerialSettings, WritesItsTextOrderAndReadsEmptyTextAsDefaults)
{
    SerialSettings settings;
    settings.device = L"/dev/ttyUSB0";
    EXPECT_EQ(textOf(settings), "SerialSettings --device='/dev/ttyUSB0' --deviceName='' --baudrate=460800 "
                                "--flowControl=1 --forcedProtocolVersion=-1");

    // Empty text is accepted here and yields the defaults. A whole ConnectionSettings is stricter
    // and refuses text from which no connection type follows.
    const SerialSettings parsed(L"");
    EXPECT_EQ(parsed.device, L"");
    EXPECT_EQ(parsed.deviceName, L"");
    EXPECT_EQ(parsed.baudrate, 460800u);
    EXPECT_EQ(parsed.flowControl, FLOW_CONTROL_HARDWARE);
    EXPECT_EQ(parsed.forcedProtocolVersion, PROTOCOL_VERSION_UNSET);
}

// Options to parse and the two numbers expected afterwards. They are plain integers, so a case can
// be written without naming an enumerator.
struct ClampCase {
    std::string options;
    int flowControl;
    int protocolVersion;
};

class SerialClamps : public testing::TestWithParam<ClampCase> {};

TEST_P(SerialClamps, ReadsKnownValuesOnly)
{
    // The record name is put in front here, so the cases list only their options.
    const SerialSettings parsed(wide("SerialSettings " + GetParam().options));
    EXPECT_EQ(static_cast<int>(parsed.flowControl), GetParam().flowControl);
    EXPECT_EQ(static_cast<int>(parsed.forcedProtocolVersion), GetParam().protocolVersion);
}

// Protocol versions are pulled into the range 3 to 4: -7 and 2 become 3, while 5 and 100 become 4.
// The value -1 is the exception and stays, because it means that no version is forced. An unknown
// flow control such as 2 falls back to 1, the default, while 0 is kept.
INSTANTIATE_TEST_SUITE_P(Values, SerialClamps,
                         testing::Values(ClampCase{"--forcedProtocolVersion=0", 1, 3},
                                         ClampCase{"--forcedProtocolVersion=1", 1, 3},
                                         ClampCase{"--forcedProtocolVersion=2", 1, 3},
                                         ClampCase{"--forcedProtocolVersion=-7", 1, 3},
                                         ClampCase{"--forcedProtocolVersion=5", 1, 4},
                                         ClampCase{"--forcedProtocolVersion=100", 1, 4},
                                         ClampCase{"--forcedProtocolVersion=-1", 1, -1},
                                         ClampCase{"--forcedProtocolVersion=3", 1, 3},
                                         ClampCase{"--forcedProtocolVersion=4", 1, 4},
                                         ClampCase{"--flowControl=2", 1, -1},
                                         ClampCase{"--flowControl=0", 0, -1}));

TEST(SerialSettings, FieldConstructorKeepsWhatTheParserClamps)
{
    // The constructor stores version 7 as given and the text shows it unchanged. Clamping happens
    // on reading, so the same text comes back as version 4.
    const SerialSettings settings(L"/dev/ttyS1", 9600, FLOW_CONTROL_NONE, L"port",
                                  static_cast<ProtocolVersion>(7));
    EXPECT_EQ(textOf(settings), "SerialSettings --device='/dev/ttyS1' --deviceName='port' --baudrate=9600 "
                                "--flowControl=0 --forcedProtocolVersion=7");
    EXPECT_EQ(SerialSettings(settings.ToString()).forcedProtocolVersion, PROTOCOL_VERSION_4);
}

TEST(ConnectionSettings, DefaultRecordHasNoKindAndDoesNotReadBack)
{
    const ConnectionSettings settings;
    EXPECT_EQ(textOf(settings), kDefaultConnectionText);
    EXPECT_EQ(settings.GetConnectionType(), CONNECTION_UNKNOWN);
    EXPECT_EQ(settings.GetName(), L"");

    // Every nested name is empty in the default text, so the parser cannot work out a connection
    // type and fails. Writing a record and reading it back therefore needs at least one named
    // link.
    const test::Failure failure = test::failureOf([&] { ConnectionSettings{settings.ToString()}; }, 3);
    EXPECT_EQ(failure.message, "SerialSettingsConnectionSettings: no valid connection type provided");
    EXPECT_TRUE(failure.logged.empty());
}

TEST(ConnectionSettings, ReadsGivenOptionsOverDefaultsWhateverTheFirstWord)
{
    // The leading blank lets the options follow any first word, since the parser does not check
    // which word that is.
    const std::string options = " --paddingMultiple=8 --ethernetSettings=\"EthernetSettings --adapterName='eth0'\"";
    ConnectionSettings expected;
    expected.paddingMultiple = 8;
    expected.ethernetSettings.adapterName = L"eth0";

    for (const std::string firstWord : {"ConnectionSettings", "Anything"}) {
        SCOPED_TRACE(firstWord);
        const ConnectionSettings parsed(wide(firstWord + options));
        EXPECT_EQ(parsed.paddingMultiple, 8u);
        EXPECT_EQ(parsed.GetConnectionType(), CONNECTION_ETHERNET);
        EXPECT_EQ(parsed.GetName(), L"eth0");
        // Comparing whole texts also covers the options that were not given, such as the Ethernet
        // protocolID, which must keep their defaults.
        EXPECT_EQ(textOf(parsed), textOf(expected));
    }
}

TEST(ConnectionSettings, DevicePathWithQuotesAndBackslashSurvivesAloneAndNested)
{
    // The path holds a blank, an apostrophe, double quotes and a backslash. Nested, it is quoted
    // twice: once inside the serial text and again when that text becomes an option of the outer
    // record. Checking the serial record alone first shows which level broke.
    const std::wstring device = L"/dev/my port's \"odd\" \\name";
    SerialSettings serial;
    serial.device = device;
    EXPECT_EQ(SerialSettings(serial.ToString()).device, device);

    ConnectionSettings settings;
    settings.serialSettings = serial;
    settings.serialSettings.baudrate = 115200;
    settings.lastOpened = L"2024-01-02 03:04:05";
    const ConnectionSettings parsed(settings.ToString());
    EXPECT_EQ(parsed.serialSettings.device, device);
    // The field is read directly, without GetConnectionType, so parsing alone must already have
    // settled the type. The record's own name stays empty, as the device path is not copied into
    // it.
    EXPECT_EQ(parsed.connectionType, CONNECTION_SERIAL);
    EXPECT_EQ(parsed.name, L"");
    EXPECT_EQ(textOf(parsed), textOf(settings));
}

// The function brings a default record into the state under test. It can run several steps,
// including calls on the record itself, which a list of field values could not express.
struct KindCase {
    std::string name;
    std::function<void(ConnectionSettings&)> setUp;
    ConnectionType kind;
    std::wstring linkName;
};

class KindResolution : public testing::TestWithParam<KindCase> {};

TEST_P(KindResolution, FirstNamedRecordDecidesUnlessTheKindIsSet)
{
    ConnectionSettings settings;
    GetParam().setUp(settings);
    // Asking for the type may store it in the record, which is why the settings are not const. The
    // name is asked for afterwards and comes from the record that belongs to that type.
    EXPECT_EQ(settings.GetConnectionType(), GetParam().kind);
    EXPECT_EQ(settings.GetName(), GetParam().linkName);
}

// Gives all four nested records a name, so a case can clear or override one of them and see which
// is chosen next.
void setAllNames(ConnectionSettings& settings)
{
    settings.serialSettings.device = L"/dev/ttyUSB0";
    settings.ethernetSettings.adapterName = L"eth0";
    settings.externalConnSettings.name = L"ext";
    settings.bleConnSettings.macAddress = L"00:11:22:33:44:AA";
}

// While no type is set, the first record with a name decides, in the order serial, Ethernet,
// external, Bluetooth LE. If none has a name, the type stays unknown and GetName returns the
// record's own name, "own" in the last case.
INSTANTIATE_TEST_SUITE_P(
    Cases, KindResolution,
    testing::Values(
        KindCase{"SerialDevice", [](ConnectionSettings& s) { s.serialSettings.device = L"/dev/ttyUSB0"; },
                 CONNECTION_SERIAL, L"/dev/ttyUSB0"},
        KindCase{"KindSticksOnceResolved",
                 [](ConnectionSettings& s) {
                     s.serialSettings.device = L"/dev/ttyUSB0";
                     // This call stores the serial type in the record. Clearing the device
                     // afterwards does not undo it, so the type remains serial and the name
                     // becomes the now empty device.
                     s.GetConnectionType();
                     s.serialSettings.device.clear();
                 },
                 CONNECTION_SERIAL, L""},
        KindCase{"SerialBeatsEthernet", setAllNames, CONNECTION_SERIAL, L"/dev/ttyUSB0"},
        KindCase{"EthernetBeatsExternal",
                 [](ConnectionSettings& s) {
                     setAllNames(s);
                     // With the first candidate emptied, Ethernet is next in line although the
                     // external and Bluetooth LE records are named too.
                     s.serialSettings.device.clear();
                 },
                 CONNECTION_ETHERNET, L"eth0"},
        KindCase{"ExternalBeatsBle",
                 [](ConnectionSettings& s) {
                     s.externalConnSettings.name = L"ext";
                     s.bleConnSettings.macAddress = L"00:11:22:33:44:AA";
                 },
                 CONNECTION_EXTERNAL, L"ext"},
        KindCase{"BleAlone", [](ConnectionSettings& s) { s.bleConnSettings.macAddress = L"00:11:22:33:44:AA"; },
                 CONNECTION_BLE, L"00:11:22:33:44:AA"},
        KindCase{"KindSetBeforehand",
                 [](ConnectionSettings& s) {
                     setAllNames(s);
                     // A type set beforehand beats the search order. The serial device is filled
                     // in, yet both the type and the name come from the Ethernet record.
                     s.connectionType = CONNECTION_ETHERNET;
                 },
                 CONNECTION_ETHERNET, L"eth0"},
        KindCase{"NoNameKeepsUnknown", [](ConnectionSettings& s) { s.name = L"own"; }, CONNECTION_UNKNOWN, L"own"}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// The name and type go to the constructor. The logged field holds the exact messages it must
// write, empty for a known type, and the check looks at fields particular to that type.
struct NamedKindCase {
    std::string name;
    std::wstring linkName;
    ConnectionType kind;
    std::vector<std::string> logged;
    std::function<void(const ConnectionSettings&)> check;
};

class NamedKind : public testing::TestWithParam<NamedKindCase> {};

TEST_P(NamedKind, PutsTheNameIntoTheRecordOfItsKind)
{
    // The capture has to exist before the settings, because the constructor is what logs. The
    // texts are compared before any getter runs.
    test::LogCapture log(-1);
    const ConnectionSettings settings(GetParam().linkName, GetParam().kind);
    EXPECT_EQ(log.Texts(), GetParam().logged);
    EXPECT_EQ(settings.GetConnectionType(), GetParam().kind);
    // This holds even for the unknown and out-of-range types, where no nested record takes the
    // name.
    EXPECT_EQ(settings.GetName(), GetParam().linkName);
    GetParam().check(settings);
}

// An unknown type is logged with its number but is no failure: the object is built and keeps the
// type it was given, even the value 7. In the out-of-range case the text still equals the default
// text, which shows that the name went into none of the written fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedKind,
    testing::Values(
        NamedKindCase{"Serial", L"/dev/ttyUSB0", CONNECTION_SERIAL, {},
                      [](const ConnectionSettings& s) {
                          // Only the device comes from the constructor's argument. The other
                          // serial fields keep their defaults.
                          EXPECT_EQ(s.serialSettings.baudrate, 460800u);
                          EXPECT_EQ(s.serialSettings.flowControl, FLOW_CONTROL_HARDWARE);
                          EXPECT_EQ(s.serialSettings.forcedProtocolVersion, PROTOCOL_VERSION_UNSET);
                          EXPECT_EQ(s.serialSettings.deviceName, L"");
                      }},
        NamedKindCase{"Ethernet", L"eth0", CONNECTION_ETHERNET, {},
                      [](const ConnectionSettings& s) { EXPECT_EQ(s.ethernetSettings.protocolID, 47806u); }},
        NamedKindCase{"External", L"ext", CONNECTION_EXTERNAL, {},
                      [](const ConnectionSettings& s) { EXPECT_EQ(s.externalConnSettings.writer, nullptr); }},
        NamedKindCase{"Ble", L"00:11:22:33:44:AA", CONNECTION_BLE, {},
                      [](const ConnectionSettings& s) { EXPECT_EQ(s.bleConnSettings.payloadSize, 20u); }},
        NamedKindCase{"Unknown", L"x", CONNECTION_UNKNOWN, {"Unknown connectionType: 4"},
                      [](const ConnectionSettings& s) { EXPECT_EQ(s.serialSettings.device, L""); }},
        NamedKindCase{"OutOfRange", L"x", static_cast<ConnectionType>(7), {"Unknown connectionType: 7"},
                      [](const ConnectionSettings& s) { EXPECT_EQ(textOf(s), kDefaultConnectionText); }}),
    [](const testing::TestParamInfo<NamedKindCase>& info) { return info.param.name; });

TEST(ConnectionSettings, NumbersAreTakenAsTheParserConvertsThem)
{
    EXPECT_EQ(EthernetSettings(L"EthernetSettings --protocolID=48879").protocolID, 48879u);
    // This is the largest 32-bit unsigned value. It passes unchanged, as does a payload size of 0,
    // so no range is enforced while reading these two options.
    EXPECT_EQ(EthernetSettings(L"EthernetSettings --protocolID=4294967295").protocolID, 4294967295u);
    EXPECT_EQ(BLEConnSettings(L"BLEConnSettings --payloadSize=0").payloadSize, 0u);
    // The serial device is there only to give the record a connection type, without which parsing
    // fails before sourceID can be checked.
    const ConnectionSettings parsed(L"ConnectionSettings --sourceID=-1 --serialSettings=\"SerialSettings "
                                    L"--device='/dev/ttyUSB0'\"");
    // The -1 wraps around to 2^32 - 1 in the unsigned field instead of being refused.
    EXPECT_EQ(parsed.sourceID, 4294967295u);
}

TEST(EthernetSettings, MacAddressIsKeptAsGiven)
{
    // Neither letter case nor separators are changed, and text that is no address at all is kept
    // too. Code that compares addresses cannot count on one common form.
    for (const std::wstring mac : {L"001122aabbcc", L"00:11:22:AA:BB:CC", L"not a mac"}) {
        EthernetSettings settings;
        settings.macAddress = mac;
        EXPECT_EQ(EthernetSettings(settings.ToString()).macAddress, mac);
    }
}

TEST(BLEConnSettings, DeviceNameWithBlanksAndQuotesSurvivesNested)
{
    // Besides a mixed name, each character that is special to the quoting is tried as the whole
    // value, where it stands directly against the surrounding quotes.
    for (const std::wstring deviceName : {L"my \"band\" it's", L"\"", L"'", L"\\"}) {
        // The address passed here is what makes the record Bluetooth LE. The device name plays no
        // part in finding the type, so without an address the nested text could not be read back.
        ConnectionSettings settings(L"00:11:22:33:44:AA", CONNECTION_BLE);
        settings.bleConnSettings.deviceName = deviceName;
        EXPECT_EQ(BLEConnSettings(settings.bleConnSettings.ToString()).deviceName, deviceName);
        const ConnectionSettings parsed(settings.ToString());
        EXPECT_EQ(parsed.bleConnSettings.deviceName, deviceName);
        EXPECT_EQ(parsed.GetConnectionType(), CONNECTION_BLE);
    }
}

// Discards what it is given. The tests look only at the pointer to it and take their counts from
// the shared pointer.
struct CountingWriter : ExternalConnWriter {
    void Write(const std::vector<std::uint8_t>&) override {}
};

// Exists so that a reader can be set and then be seen missing after the text is read back.
struct NullReader : ExternalConnReader {
    void Receive(const std::vector<std::uint8_t>&) override {}
};

TEST(ExternalConnSettings, TextCarriesTheNameOnly)
{
    ExternalConnSettings settings(L"ext 1", std::make_shared<CountingWriter>());
    // Writer and reader are both set before the text is made, so the null pointers after parsing
    // show that neither travels with it. Whoever restores settings from text has to attach them
    // again.
    settings.reader = std::make_shared<NullReader>();
    EXPECT_EQ(textOf(settings), "ExternalConnSettings --name='ext 1'");

    const ExternalConnSettings parsed(settings.ToString());
    EXPECT_EQ(parsed.name, L"ext 1");
    EXPECT_EQ(parsed.writer, nullptr);
    EXPECT_EQ(parsed.reader, nullptr);
}

TEST(ExternalConnSettings, CopiesShareTheWriter)
{
    auto writer = std::make_shared<CountingWriter>();
    const ConnectionSettings settings(L"ext", CONNECTION_EXTERNAL);
    // The writer is set on this copy, so the record it was copied from has no share in the counts
    // below.
    ConnectionSettings first = settings;
    first.externalConnSettings.writer = writer;
    // Two owners: the local variable and the first record.
    EXPECT_EQ(writer.use_count(), 2);
    {
        const ConnectionSettings copy = first;
        // Copying a ConnectionSettings copies the shared pointer and not the writer, so the count
        // rises to 3 and both records write through the same object.
        EXPECT_EQ(writer.use_count(), 3);
        EXPECT_EQ(copy.externalConnSettings.writer, writer);
    }
    // The copy has left its scope and given up its share, which brings the count back to 2.
    EXPECT_EQ(writer.use_count(), 2);
    EXPECT_EQ(first.externalConnSettings.writer, writer);
}

}  // namespace
}  // namespace tavorin
