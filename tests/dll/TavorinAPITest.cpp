// The library interface's functions that choose between modules, and the
// forwards whose results a caller relies on, against links made by the
// registry without a device.
#include "dll/TavorinAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/Calibrate.h"
#include "data/BinaryConverter.h"
#include "data/BinaryFiller.h"
#include "data/DataBuffer.h"
#include "data/DeviceInfo.h"
#include "data/NodeValidator.h"
#include "data/Sample.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/command/LoggingCommands.h"
#include "data/config/ConfigChannel.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/ConvertSettings.h"
#include "dll/LogSettings.h"
#include "io/BLEWrapper.h"
#include "io/CEnumerateSerial.h"
#include "io/LinkTestSupport.h"
#include "io/logger/LogWriter.h"
#include "support/ConversionProgress.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using test::LogCapture;
using test::RecordingListener;

// Calls the library's free functions and checks which module answers, by looking at that module's
// state, its log lines or the frames written. One group asks for the name below, which is not
// registered; another opens a scripted link and drives it by advancing the clock. The port tests
// replace the enumeration sources, and the file tests work on converters, options and calibrations
// found by static functions. Much of this state outlives a single test, so tests and fixtures put
// back or remove what they set.
const std::wstring kUnknown = L"nope";

TEST(TavorinAPIVersion, ShortAndFullTexts)
{
    EXPECT_EQ(GetLibraryVersion(), L"3.8.1");
    const std::string full = utils::wstr2str(GetLibraryVersionFull());
    // regex_match has to cover the whole text. The revision is a name, a hyphen and eight
    // lowercase hex digits, for example "main-0a1b2c3d".
    EXPECT_TRUE(std::regex_match(full, std::regex(R"(3\.8\.1\.4 \([A-Za-z0-9_.-]+-[0-9a-f]{8}\))"))) << full;
    // The pattern above checks the form; this checks that the value is the one the version module
    // gives.
    EXPECT_EQ(GetLibraryVersionFull(), L"3.8.1.4 (" + version::GetRevision() + L")");
}

TEST(TavorinAPIText, SplitCommandLineUndoesTheQuotes)
{
    // The quoted value keeps its space and stays one item, so the result has three entries, not
    // four.
    EXPECT_EQ(SplitCommandLine(L"BodySettings --name='Upper arm' --nodeID=12"),
              (std::vector<std::wstring>{L"BodySettings", L"--name=Upper arm", L"--nodeID=12"}));
}

// Every answer of the interface for a name nothing knows.
TEST(TavorinAPIUnknownName, SendsAreRefusedAndLogged)
{
    struct Case {
        const char* name;
        std::function<bool()> send;
        // The exact lines in their order. The first two sends look up a transformer before they
        // write and so log twice; the service request logs only its write.
        std::vector<std::string> lines;
    };
    // The lambdas in the table capture these by reference, so they are declared before it and live
    // until the loop ends.
    const TavorinCommands command(std::make_shared<LoggingStartRequest>());
    const TavorinConfig config;
    const ServiceRequest request(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {});
    const std::vector<Case> cases{
        {"SendCommand",
         [&] { return SendCommand(kUnknown, command, 5); },
         {"getTransformer: unavailable port=nope", "WriteCommand: unavailable port=nope"}},
        {"SendConfiguration",
         [&] { return SendConfiguration(kUnknown, config, 5); },
         {"getTransformer: unavailable port=nope", "WriteConfig: unavailable port=nope"}},
        {"SendServiceRequest",
         [&] { return SendServiceRequest(kUnknown, request, 5); },
         {"WriteServiceRequest: unavailable port=nope"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that lines of an earlier send do not count towards the
        // next one.
        LogCapture log(0);
        EXPECT_FALSE(c.send());
        EXPECT_EQ(log.Texts(), c.lines);
    }
}

TEST(TavorinAPIUnknownName, AnswersAreEmpty)
{
    EXPECT_EQ(GetSamplingFrequency(kUnknown, 5, CONFIG_GLOBAL_SAMPLING, 0, -1), -1.0);
    EXPECT_EQ(GetConfiguration(kUnknown, 5).ToString(), TavorinConfig().ToString());
    EXPECT_TRUE(GetNodeIDs(kUnknown).empty());
    ClearNodeIDs(kUnknown, {1, 2}, false);
    EXPECT_EQ(GetDeviceInfo(kUnknown, 5).serialNr, 0u);
    // Starting from 7 and 9 shows that the counters are left alone for an unknown name; starting
    // from 0 could not tell that from being cleared.
    std::uint64_t lost = 7;
    std::uint64_t received = 9;
    DataGetStats(kUnknown, 5, lost, received);
    EXPECT_EQ(lost, 7u);
    EXPECT_EQ(received, 9u);
    EXPECT_TRUE(DataGetSamples(kUnknown, 5, 10, false).empty());
    EXPECT_FALSE(ReplayIsActive(kUnknown));
    EXPECT_FALSE(ConvertFileIsActive(kUnknown));
    EXPECT_FALSE(FillLossIsActive(kUnknown));
    EXPECT_FALSE(MergeFilesIsActive(kUnknown));
    EXPECT_FALSE(ConnectionFind(kUnknown));
    EXPECT_TRUE(DownloadFlashGetActive(kUnknown, 5).empty());
    EXPECT_TRUE(UploadFlashGetActive(kUnknown, 5).empty());
    // A convergence of -1.0 is how an absent calibration shows in the results.
    EXPECT_EQ(CalibrateGetResults(kUnknown, 5, VALUE_ACCELERATION).convergence, -1.0);
    EXPECT_FALSE(CalibrateRemove(kUnknown));
}

// A link "P" made by the registry through the factory of its kind, on a
// manual clock.
class TavorinAPILink : public test::LinkTest {
protected:
    void SetUp() override
    {
        // The base is set up before the factory is made from Environment(). TearDown goes the
        // other way round and drops the factory last.
        test::LinkTest::SetUp();
        factory = std::make_unique<test::ScriptedVariantFactory>(CONNECTION_SERIAL, Environment());
    }
    void TearDown() override
    {
        // Runs after each test, including those that did not add the listener.
        ConnectionRemoveListener(listener, L"");
        // The buffer is found by link name and every test here uses the same name, so samples and
        // counters left behind would reach the next test.
        DataBuffer::CleanUp(kTavorinAPILink);
        test::LinkTest::TearDown();
        factory.reset();
    }

    // Made and connected: the transformer knows its link.
    std::shared_ptr<test::ScriptedVariant> Open()
    {
        // EXPECT is used because ASSERT cannot be used in a function that returns a value. The
        // callers assert on the returned pointer instead.
        EXPECT_TRUE(ConnectionUpdate(Settings(kTavorinAPILink)));
        // The clock is manual, so the connect delay passes only when the test advances it.
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        FlushListeners();
        const auto made = factory->Made();
        // back() on an empty list is undefined, so a link that was not made is returned as null.
        return made.empty() ? nullptr : made.back();
    }

    // Counts the frames that are equal byte for byte. The cast makes the signed result of
    // std::count comparable with unsigned literals.
    static std::size_t CountOf(const std::vector<std::vector<std::uint8_t>>& frames,
                               const std::vector<std::uint8_t>& frame)
    {
        return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), frame));
    }

    const std::wstring kTavorinAPILink = L"P";
    std::unique_ptr<test::ScriptedVariantFactory> factory;
    const std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(TavorinAPILink, SendCommandGoesThroughTheNodeValidator)
{
    const auto link = Open();
    ASSERT_TRUE(link);
    const auto transformer = TransformSample::FindTransformer(kTavorinAPILink);
    ASSERT_TRUE(transformer);
    // Puts the validator's timers under the test's control and replaces its random source with a
    // constant, so the repeat does not depend on real time or chance. Both are set before the
    // command is sent.
    transformer->getNodeValidator()->setTimerQueue(timers);
    transformer->getNodeValidator()->setRandom([] { return 0.0; });

    EXPECT_TRUE(SendCommand(kTavorinAPILink, TavorinCommands(std::make_shared<LoggingStartRequest>()), 5));
    const auto written = link->Written();
    ASSERT_FALSE(written.empty());
    // Taken right after the send, when the command is the latest frame written. It serves as the
    // pattern to look for later.
    const auto commandFrame = written.back();
    // Unanswered, the validator writes the command again.
    AdvanceOnSerial(std::chrono::seconds(30));
    // The first write counts as 1, so more than 1 means at least one repeat. A command written
    // straight to the link would stay at 1.
    EXPECT_GT(CountOf(link->Written(), commandFrame), 1u);
}

TEST_F(TavorinAPILink, SendConfigurationGoesThroughTheNodeValidator)
{
    const auto link = Open();
    ASSERT_TRUE(link);
    // The link may already have written frames while opening, so the test compares against this
    // count and not against zero.
    const std::size_t before = link->Written().size();
    TavorinConfig config;
    config.AddConfig(test::globalRecord());
    LogCapture log(1);
    EXPECT_TRUE(SendConfiguration(kTavorinAPILink, config, 5));
    // A fresh link polls all its nodes first; the validator holds the
    // configuration until then, where a straight write would have sent it.
    const auto texts = log.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Holding configuration for addrID=5 until the broadcast ends"),
              texts.end());
    EXPECT_EQ(link->Written().size(), before);
}

TEST_F(TavorinAPILink, ListenerForAllPortsHearsLaterLinksUntilRemoved)
{
    // Added before the link exists. The empty name stands for all ports, so the link opened next
    // must report to it.
    ConnectionAddListener(listener, L"");
    const auto link = Open();
    ASSERT_TRUE(link);
    EXPECT_EQ(listener->Statuses(), (std::vector<RecordingListener::Status>{{true, L"opened"}}));

    ConnectionRemoveListener(listener, L"");
    link->SendStatusUpdate(false, L"closed");
    // Delivers what is still queued before the count is read; without it a late status could go
    // unnoticed.
    FlushListeners();
    EXPECT_EQ(listener->Statuses().size(), 1u);
}

TEST_F(TavorinAPILink, LoggingOfTheNamedLink)
{
    const test::TempDir dir;
    LogWriterSettings settings;
    settings.fileSettings.enableLogging = true;
    settings.fileSettings.logfile = (dir.Path() / "api.tvlog").wstring();
    // Logging belongs to a link, so it is refused while there is none. The file name can be worked
    // out without one, and the empty directory shows that asking for it creates nothing.
    EXPECT_FALSE(LoggingUpdate(kTavorinAPILink, settings)) << "no link yet";
    const std::wstring derived = LogWriter::CheckFileName(settings, L"", L"");
    EXPECT_EQ(LoggingCheckFileName(kTavorinAPILink, settings), derived);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    ASSERT_TRUE(Open());
    EXPECT_TRUE(LoggingUpdate(kTavorinAPILink, settings));
    // The own binary log opens its file at once, under the derived name.
    EXPECT_EQ(LoggingCheckFileName(kTavorinAPILink, settings), derived);
    EXPECT_TRUE(std::filesystem::exists(derived));
    // A copy that differs only in the enable flag, so the same log is switched off. The first call
    // stops it and succeeds; the second finds nothing to stop.
    LogWriterSettings off = settings;
    off.fileSettings.enableLogging = false;
    EXPECT_TRUE(LoggingUpdate(kTavorinAPILink, off));
    EXPECT_FALSE(LoggingUpdate(kTavorinAPILink, off)) << "no longer logging";
}

TEST_F(TavorinAPILink, BufferedSamplesAndTheirCounters)
{
    // Five samples with timestamps 0 to 4, of which the one at 2 reports three lost before it.
    // That gives 3 lost and 5 received below.
    for (int i = 0; i < 5; ++i) {
        Sample sample;
        sample.timestampValid = true;
        sample.timestamp = i;
        sample.lostSamples = i == 2 ? 3 : 0;
        DataBuffer::Receive(kTavorinAPILink, 3, sample);
    }
    // Asks for two of the five and gets the newest, still in rising order: 3, then 4.
    const auto newest = DataGetSamples(kTavorinAPILink, 3, 2, true);
    ASSERT_EQ(newest.size(), 2u);
    EXPECT_EQ(newest[0].timestamp, 3.0);
    EXPECT_EQ(newest[1].timestamp, 4.0);
    EXPECT_TRUE(DataGetSamples(kTavorinAPILink, 3, 10, false).empty()) << "the older ones are dropped";

    std::uint64_t lost = 0;
    std::uint64_t received = 0;
    // The counters still cover all five samples, although the buffer has been emptied by reading.
    // Only DataClearStats sets them back.
    DataGetStats(kTavorinAPILink, 3, lost, received);
    EXPECT_EQ(lost, 3u);
    EXPECT_EQ(received, 5u);
    DataClearStats(kTavorinAPILink, 3);
    DataGetStats(kTavorinAPILink, 3, lost, received);
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(received, 0u);
}

TEST_F(TavorinAPILink, NodeAnswersComeFromTheLinksTransformer)
{
    ASSERT_TRUE(Open());
    const auto transformer = TransformSample::FindTransformer(kTavorinAPILink);
    ASSERT_TRUE(transformer);
    // Puts the node's data straight into the transformer, with no frame from a device. What the
    // interface then returns for node 4 must come from this transformer.
    transformer->updateConfig(4, test::timedConfig());
    transformer->setSerialInfo(4, test::serialResponse(0x5A5A0204));
    EXPECT_EQ(GetNodeIDs(kTavorinAPILink), (std::vector<unsigned>{4}));
    EXPECT_TRUE(GetConfiguration(kTavorinAPILink, 4).HasConfig(CONFIG_GLOBAL_SAMPLING));
    EXPECT_EQ(GetDeviceInfo(kTavorinAPILink, 4).serialNr, 0x5A5A0204u);
    EXPECT_GT(GetSamplingFrequency(kTavorinAPILink, 4, CONFIG_GLOBAL_SAMPLING, 0, -1), 0.0);
    ClearNodeIDs(kTavorinAPILink, {4}, false);
    EXPECT_TRUE(GetNodeIDs(kTavorinAPILink).empty());
}

// A node's timing is built from its configuration; invalidating it makes
// the transformer read the radio record again.
class TavorinAPICustomChannels : public testing::Test {
protected:
    void SetUp() override
    {
        ConnectionHandler::AddConnection(kName, transformer);
        // Node 1 gets a serial number; node 2 gets none and therefore counts as serial 0 in the
        // tests below.
        for (const auto& [node, serial] : std::vector<std::pair<unsigned, std::uint64_t>>{{1, kSerial}, {2, 0}}) {
            transformer->updateConfig(node, test::timedConfig());
            transformer->setServiceInfo(node, test::versionResponse(11));
            if (serial != 0) {
                transformer->setSerialInfo(node, test::serialResponse(serial));
            }
            // The order matters: the timing is built from the first configuration, and only then
            // does the radio record change. The new value stays unseen until something invalidates
            // the timing.
            transformer->getTimingSettings(node, 4, 1042);
            transformer->updateConfig(node, test::radioConfig(20));
        }
    }
    void TearDown() override
    {
        // The custom channels are held by static functions and not by this transformer, so they
        // would outlast the test. Index -1 removes all channels of the serial.
        TransformSample::CustomChannelRemove(kSerial, -1);
        ConnectionHandler::RemoveConnection(kName);
    }

    // The second radio record was made with 20, so 20 slots here mean that the timing was rebuilt
    // after the change.
    bool Invalidated(unsigned node) const { return transformer->getTimingInfo(node).nSlots == 20u; }

    const std::wstring kName = L"custom-channel-link";
    static constexpr std::uint64_t kSerial = 0x5A5A0201;
    const std::shared_ptr<TransformSample> transformer = std::make_shared<TransformSample>(kName, CONNECTION_SERIAL);
};

TEST_F(TavorinAPICustomChannels, RefusedAddStillInvalidatesSerialZero)
{
    // Serial 0 cannot hold a channel, so the list stays empty. The nodes without a serial are
    // invalidated all the same, which touches node 2 and leaves node 1 alone.
    CustomChannelAdd(0, 1, Channel(16, 2));
    EXPECT_TRUE(CustomChannelGet(0).empty());
    EXPECT_TRUE(Invalidated(2));
    EXPECT_FALSE(Invalidated(1));
}

TEST_F(TavorinAPICustomChannels, RefusedIndexStillInvalidatesTheSerial)
{
    // Index 256 is refused, while 1 and 7 are accepted in the next test. The serial is valid, so
    // its node is invalidated although nothing was stored.
    CustomChannelAdd(kSerial, 256, Channel(16, 2));
    EXPECT_TRUE(CustomChannelGet(kSerial).empty());
    EXPECT_TRUE(Invalidated(1));
    EXPECT_FALSE(Invalidated(2));
}

TEST_F(TavorinAPICustomChannels, RemoveAllOfASerial)
{
    CustomChannelAdd(kSerial, 1, Channel(16, 2));
    CustomChannelAdd(kSerial, 7, Channel(16, 3));
    EXPECT_EQ(CustomChannelGet(kSerial).size(), 2u);
    CustomChannelRemove(kSerial, -1);
    EXPECT_TRUE(CustomChannelGet(kSerial).empty());
    EXPECT_TRUE(Invalidated(1));
}

TEST(TavorinAPIPorts, BluetoothListIsTheRfcommEnumeration)
{
    CEnumerateSerial::Sources sources;
    // Both devices have the same parent attributes, so only the device path can decide which list
    // they belong to.
    sources.udev = [](std::vector<UdevTty>& devices) {
        for (const char* node : {"/dev/rfcomm0", "/dev/ttyUSB0"}) {
            UdevTty tty;
            tty.devnode = node;
            tty.hasParent = true;
            tty.parentAttributes = {{"idVendor", "16d0"}, {"idProduct", "090e"}, {"product", "Tavorin Gateway"}};
            devices.push_back(tty);
        }
        return true;
    };
    sources.bluetoothName = [](const std::wstring&) { return std::wstring(L"Zentalo Node"); };
    // SetSources returns the sources it replaces. They are put back at the end so that later tests
    // do not see these devices.
    const auto previous = CEnumerateSerial::SetSources(sources);

    const auto bluetooth = GetBluetoothPortList();
    EXPECT_EQ(bluetooth, CEnumerateSerial::GetPortList({false, true}));
    EXPECT_EQ(bluetooth.count(L"/dev/ttyUSB0"), 0u);
    const auto serial = GetSerialPortList();
    EXPECT_EQ(serial, CEnumerateSerial::GetPortList({true, false}));
    EXPECT_EQ(serial.count(L"/dev/rfcomm0"), 0u);
    CEnumerateSerial::SetSources(previous);

    EXPECT_EQ(GetSerialDriverVersion(), 0);
}

class TavorinAPIExternal : public test::LinkTest {};

TEST_F(TavorinAPIExternal, TheCallersOwnSettingsGetTheExternalLinksReader)
{
    // Not const on purpose: the call fills in the reader of the caller's own object, which the
    // check below relies on.
    ConnectionSettings settings(L"api-external", CONNECTION_EXTERNAL);
    ASSERT_TRUE(ConnectionUpdate(settings));
    EXPECT_NE(settings.externalConnSettings.reader, nullptr);
    // Settings the caller cannot have changed still open the link.
    const ConnectionSettings fixed(L"api-external-fixed", CONNECTION_EXTERNAL);
    ASSERT_TRUE(ConnectionUpdate(fixed));
    EXPECT_TRUE(ConnectionFind(L"api-external-fixed"));
}

TEST(TavorinAPIPorts, BluetoothLowEnergyDevicesJoinTheBluetoothListUnderTheirAddress)
{
    CEnumerateSerial::Sources sources;
    sources.udev = [](std::vector<UdevTty>& devices) {
        UdevTty tty;
        tty.devnode = "/dev/rfcomm0";
        devices.push_back(tty);
        return true;
    };
    sources.bluetoothName = [](const std::wstring&) { return std::wstring(L"Zentalo Node"); };
    const auto previousSources = CEnumerateSerial::SetSources(sources);
    BLEPlatform platform;
    // One address is given in upper case and one in lower case, both without separators. The list
    // must show both in one form, so "c0ffee000014" becomes "C0:FF:EE:00:00:14".
    platform.devices = [] {
        return std::vector<BLE_Device>{BLE_Device(L"Node 12", L"C0FFEE000012", L"", BLE_Device::CHIP_BLUERADIOS),
                                       BLE_Device(L"Node 14", L"c0ffee000014", L"", BLE_Device::CHIP_UBLOX)};
    };
    const auto previousPlatform = BLEWrapper::SetPlatform(platform);

    // Starts from the enumerator's own Bluetooth list, which must hold the rfcomm port, so the
    // comparison shows that the low energy devices are added to it and do not replace it.
    auto expected = CEnumerateSerial::GetPortList({false, true});
    ASSERT_EQ(expected.count(L"/dev/rfcomm0"), 1u);
    expected[L"C0:FF:EE:00:00:12"] = L"Node 12";
    expected[L"C0:FF:EE:00:00:14"] = L"Node 14";
    EXPECT_EQ(GetBluetoothPortList(), expected);
    // The serial list stays without them.
    EXPECT_EQ(GetSerialPortList().count(L"C0:FF:EE:00:00:12"), 0u);

    BLEWrapper::SetPlatform(previousPlatform);
    CEnumerateSerial::SetSources(previousSources);
}

TEST(TavorinAPIPorts, EnumerationFailuresPassThrough)
{
    CEnumerateSerial::Sources sources;
    // The enumerator logs standard exceptions itself; anything else reaches
    // the caller through the interface.
    sources.udev = [](std::vector<UdevTty>&) -> bool { throw 7; };
    const auto previous = CEnumerateSerial::SetSources(sources);
    EXPECT_THROW(GetSerialPortList(), int);
    CEnumerateSerial::SetSources(previous);
}

TEST(TavorinAPIFiles, ConvertStartsOncePerFile)
{
    const test::ConversionListening progress;
    const std::wstring file = L"api-convert.tvlog";
    // The first run is held in its first report until it is stopped.
    progress->HoldAt([&file](const test::ConversionReport& report) { return report.source == file; });
    std::wstring error;
    EXPECT_TRUE(ConvertFileStart(file, ConvertFileSettings(), error));
    // Makes sure that the first conversion is still running when the second start is tried;
    // otherwise it might already have finished.
    ASSERT_TRUE(progress->Hold().WaitUntilHeld());
    EXPECT_FALSE(ConvertFileStart(file, ConvertFileSettings(), error)) << "the first converter is registered";
    ConvertFileStop(L"api-convert-unknown.tvlog");
    EXPECT_FALSE(BinaryConverter::hasConverter(L"api-convert-unknown.tvlog")) << "no converter is made to stop";
    ConvertFileStop(file);
    EXPECT_FALSE(BinaryConverter::hasConverter(file));
    // Stopping removed the converter, so the same file can be started again. The last stop leaves
    // none registered.
    EXPECT_TRUE(ConvertFileStart(file, ConvertFileSettings(), error));
    ConvertFileStop(file);
}

TEST(TavorinAPIFiles, FillLossOptionsKeepTheLowByteOfTheSlots)
{
    // 0x1FE is 510; its low byte is 0xFE, or 254, and that is what the filler keeps.
    FillLossUpdateSettings(4, true, 0x1FE, 90, false);
    EXPECT_EQ(BinaryFiller::getRequestRetries(), 4u);
    EXPECT_TRUE(BinaryFiller::getKeepBackup());
    EXPECT_EQ(BinaryFiller::getChangeNoSlots(), 0xFEu);
    EXPECT_EQ(BinaryFiller::getMaxFlashDiff(), 90u);
    EXPECT_FALSE(BinaryFiller::getEnableStatistics());
    // No retry count leaves it as it was.
    FillLossUpdateSettings(0, false, 0, 60, true);
    EXPECT_EQ(BinaryFiller::getRequestRetries(), 4u);
    EXPECT_EQ(BinaryFiller::getChangeNoSlots(), 0u);
    // The options are static and stay set after the test, so this call replaces the 4 retries with
    // 10.
    FillLossUpdateSettings(10, false, 0, 60, true);
}

TEST(TavorinAPICalibration, RegisteredUnderItsLogFile)
{
    const std::wstring file = L"api-calibrate.tvlog";
    const CalibrationSettings settings(file, 100, true, false, true, 2.0, 0.1, 50.0, 9.80665, 0.4905, 360.0, true,
                                       true, true);
    CalibrateUpdate(settings);
    EXPECT_TRUE(Calibrate::Find(file));
    EXPECT_EQ(GetDeviceInfo(file, 3).serialNr, 0u);
    // Filled beforehand, so that an unknown file which cleared the list would be noticed.
    std::vector<double> raw{1.0};
    std::vector<double> applied;
    std::vector<double> reference;
    CalibrateGetData(L"api-calibrate-unknown.tvlog", 3, CalibrationResults(), raw, applied, reference);
    EXPECT_EQ(raw, std::vector<double>{1.0}) << "untouched without a calibration";
    // The first removal finds the calibration and the second does not, which shows that it was
    // registered once under this file name.
    EXPECT_TRUE(CalibrateRemove(file));
    EXPECT_FALSE(CalibrateRemove(file));
}

}  // namespace
}  // namespace tavorin
