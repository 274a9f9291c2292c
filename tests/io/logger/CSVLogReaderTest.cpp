// The CSV replay as users meet it: files of the CSV writer played back,
// the end of a file, refusals, pacing on the manual clock, the identity of
// the nodes, orientation and the "-replay" copy.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "ProgramRun.h"
#include "calc/orientation/OrientationFilter.h"
#include "data/SampleData.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/ConnectionHandler.h"
#include "io/logger/CSVLogWriter.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/logger/CSVReplaySupport.h"

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;

// SetUp puts this into the serial number, from bit 19 up, and into the version response, so that
// both tell the same hardware type for a node.
constexpr unsigned kHardware = 1;

// Opened in binary, so a carriage return before a line end would stay in the string and fail the
// comparisons. The line end of the last line adds no empty entry, and a file that cannot be opened
// gives an empty vector.
std::vector<std::string> fileLines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A sample with a value in every column the round trip writes, some with
// more digits than a line keeps.
Sample richSample(unsigned k, unsigned node)
{
    Sample sample;
    // The node number goes into several values, so a sample replayed under the wrong node differs
    // from what the test expects.
    const double n = node;
    // A third has no finite decimal form. The file keeps nine decimals, 0.333333333 for k = 0,
    // which is off by about 3.3e-10 and so within the 1e-9 the round trip allows.
    SampleData::SetTimestamp(sample, 1.0 / 3.0 + 0.01 * k, k + 1, true);
    SampleData::SetFrameInfo(sample, 100 + k, k % 40, k);
    SampleData::SetLostSamples(sample, k);
    // The last value has more than six significant digits: for node 3 it is 1234570.8, written as
    // 1.23457e+06 and read back as 1234570.
    SampleData::SetAccel(sample, 0.1 * k, -9.81, 1234567.8 + n);
    SampleData::SetCompass(sample, 0.000012, 25.5 + n, -40);
    SampleData::SetGyro(sample, 1.0 / 7.0, -2.5 * k, n);
    // RSSI is written with two decimals, which -60.25, -61.25 and -62.25 fit exactly. That is why
    // the round trip can compare it without rounding the original.
    SampleData::SetRSSI(sample, -60.25 - k);
    SampleData::SetRTC(sample, 1700000000 + k);
    // The fields are set directly and no Euler angles are given, so the angles found after the
    // replay must come from the quaternion. Its squares add up to 4 * 0.25 = 1.
    sample.orientation = Quaternion(0.5, 0.5, -0.5, 0.5);
    sample.orientationValid = true;
    SampleData::SetADC(sample, 1, 0.25 * k);
    SampleData::SetADC(sample, 2, 3.3);
    // Channel 3 is left out on purpose: its cell stays empty in the file and must come back as a
    // missing key, not as a zero.
    SampleData::SetADC(sample, 4, n);
    SampleData::SetStatus(sample, STATUS_TEMP_INSIDE, StatusValue{false, 25.125, 0});
    SampleData::SetStatus(sample, STATUS_BAT_VOLTAGE, StatusValue{false, 3.7 + 0.01 * k, 0});
    SampleData::SetStatus(sample, STATUS_POWER_INPUT_PRESENT, StatusValue{false, 1, 0});
    SampleData::SetAccelHighG(sample, k, 2.0 * k, -3.0 * k);
    SampleData::SetPressure(sample, 1013.25 + k);
    SampleData::SetTemperature(sample, 21.5);
    // Three values against the two columns of WriteRun, so the third never reaches the file.
    SampleData::SetIMA(sample, {0.5, 1.5 * n, 2.5});
    SampleData::SetIO(sample, 0, 1);
    // Node 3 has a real zero on input 1 while node 12 has nothing there. The replay has to tell
    // the cell "0" from an empty cell.
    if (node == 3) {
        SampleData::SetIO(sample, 1, 0);
    }
    return sample;
}

// A file of the CSV writer for nodes 3 and 12, decoded by a link.
class WrittenReplay : public CSVReplayTest {
protected:
    void SetUp() override
    {
        // The writer in WriteRun is handed nothing about the link but its source name, so the
        // nodes' configuration, serial and version are registered under that name before a test
        // writes.
        transformer = std::make_shared<TransformSample>(kCSVLogReaderSource, CONNECTION_SERIAL);
        ConnectionHandler::AddConnection(kCSVLogReaderSource, transformer);
        for (const unsigned node : {3u, 12u}) {
            transformer->updateConfig(node, timedConfig(40, kRate));
            // With hardware type 1 the serials are 524288 + 3 = 524291 and 524288 + 12 = 524300:
            // the node number fills the low bits.
            transformer->setSerialInfo(node, serialResponse((std::uint64_t{kHardware} << 19) | node));
            transformer->setServiceInfo(node, versionResponse(kHardware, 1, 2, 3));
        }
    }
    void TearDown() override
    {
        // The registration goes by name, and the next test of this fixture uses the same name
        // again. It is undone before the base fixture cleans up.
        ConnectionHandler::RemoveConnection(kCSVLogReaderSource);
        CSVReplayTest::TearDown();
    }

    // Writes three samples for both nodes and returns the path in the form the replay settings
    // take. The writer is a local object, so it is gone before the caller opens the file.
    std::wstring WriteRun(const std::string& name, std::uint32_t includeInfo)
    {
        LogWriterSettings settings;
        settings.fileSettings.enableLogging = true;
        settings.fileSettings.logfile = (dir.Path() / name).wstring();
        settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
        settings.csvSettings.includeInfo = includeInfo;
        // These come on top of the defaults, which already give node id, lost samples,
        // acceleration, compass, gyroscope, RSSI, RTC, quaternion and four ADC columns. Euler and
        // custom columns stay off, and the round trip relies on that.
        LogColumns& columns = settings.csvSettings.columns;
        columns.sampleNumber = true;
        columns.seqNrSlotIndex = true;
        columns.status = true;
        columns.accelerometerHighG = true;
        columns.pressure = true;
        columns.temperature = true;
        columns.ima = 2;
        columns.io = 2;
        // Kept so that a test can work out the legend and units of a copy from the same columns.
        written = settings.csvSettings;
        CSVLogWriter writer(settings, kCSVLogReaderSource);
        for (unsigned k = 0; k < kPerNode; ++k) {
            // The nodes alternate line by line, so the replay has to sort the lines by their node
            // column and keep the order within a node.
            for (const unsigned node : {3u, 12u}) {
                writer.ReceivedSample(node, richSample(k, node));
            }
        }
        return settings.fileSettings.logfile;
    }

    static constexpr unsigned kPerNode = 3;
    // Not the global sampling record's default.
    static constexpr unsigned kRate = 125;
    // Names the link the writer records from. A replay has a source name of its own, "log:"
    // followed by the file.
    const std::wstring kCSVLogReaderSource = L"csv-replay-link";
    std::shared_ptr<TransformSample> transformer;
    LogWriterCSVSettings written;
};

TEST_F(WrittenReplay, EveryWrittenColumnComesBackPerNode)
{
    const std::wstring file = WriteRun("run.csv", 1);
    const auto replayed = ReplayAll(OnRequest(file));
    // Two entries here, together with at(3) and at(12) below, leave no room for a third node.
    ASSERT_EQ(replayed.size(), 2u);
    for (const unsigned node : {3u, 12u}) {
        SCOPED_TRACE(node);
        const std::vector<Sample>& samples = replayed.at(node);
        ASSERT_EQ(samples.size(), kPerNode);
        for (unsigned k = 0; k < kPerNode; ++k) {
            SCOPED_TRACE(k);
            const Sample original = richSample(k, node);
            const Sample& back = samples[k];
            ASSERT_TRUE(back.timestampValid);
            EXPECT_NEAR(back.timestamp, original.timestamp, 1e-9);
            EXPECT_EQ(back.sampleNr, original.sampleNr);
            EXPECT_EQ(back.seqNr, original.seqNr);
            EXPECT_EQ(back.slot, original.slot);
            EXPECT_EQ(back.index, original.index);
            EXPECT_EQ(back.lostSamples, original.lostSamples);
            for (unsigned axis = 0; axis < 3; ++axis) {
                // The original is rounded as the writer rounds it and then compared without a
                // tolerance: 1/7 has to come back as 0.142857.
                EXPECT_DOUBLE_EQ(back.accel[axis], SixDigits(original.accel[axis]));
                EXPECT_DOUBLE_EQ(back.compass[axis], SixDigits(original.compass[axis]));
                EXPECT_DOUBLE_EQ(back.gyro[axis], SixDigits(original.gyro[axis]));
                EXPECT_DOUBLE_EQ(back.accelHighG[axis], SixDigits(original.accelHighG[axis]));
            }
            EXPECT_TRUE(back.accelValid && back.compassValid && back.gyroValid && back.accelHighGValid);
            EXPECT_DOUBLE_EQ(back.rssi, original.rssi);
            EXPECT_EQ(back.rtc, original.rtc);
            ASSERT_TRUE(back.orientationValid);
            EXPECT_DOUBLE_EQ(back.orientation.z, 0.5);
            // No Euler columns in the file: derived from the quaternion.
            Sample derived;
            derived.orientation = back.orientation;
            derived.orientationValid = true;
            SampleData::CalcEulerAngles(derived);
            EXPECT_TRUE(back.eulerValid);
            EXPECT_EQ(back.euler, derived.euler);
            EXPECT_EQ(back.adc, (std::map<std::uint32_t, double>{
                                    {1, SixDigits(original.adc.at(1))}, {2, 3.3}, {4, double(node)}}));
            for (const StatusMeasurementID id : {STATUS_TEMP_INSIDE, STATUS_BAT_VOLTAGE, STATUS_POWER_INPUT_PRESENT}) {
                ASSERT_EQ(back.status.count(id), 1u) << id;
                // The tolerance is half a hundredth and a little more. The temperature 25.125 lies
                // in the middle of two hundredths, so keeping two decimals moves it by 0.005.
                EXPECT_NEAR(back.status.at(id).value, original.status.at(id).value, 0.0051) << id;
            }
            EXPECT_DOUBLE_EQ(back.pressure, SixDigits(original.pressure));
            EXPECT_DOUBLE_EQ(back.temperature, 21.5);
            EXPECT_EQ(back.ima, (std::vector<double>{0.5, 1.5 * node}));
            EXPECT_EQ(back.io, node == 3 ? (std::map<std::uint32_t, double>{{0, 1}, {1, 0}})
                                         : (std::map<std::uint32_t, double>{{0, 1}}));
            EXPECT_TRUE(back.custom.empty());
        }
    }
    // The header's sampling rates reached the replay's decoder.
    const auto decoder = LogReader::getTransformer(file);
    ASSERT_TRUE(decoder);
    for (const unsigned node : {3u, 12u}) {
        // The rate of 125 was given to the writer's link, not to this decoder. Since it is not the
        // default, finding it here shows that it travelled through the file.
        const TavorinConfig config = decoder->getLastConfig(node);
        ASSERT_TRUE(config.HasConfig(CONFIG_GLOBAL_SAMPLING)) << node;
        EXPECT_EQ(config.GetGlobalSamplingConfig().freq, kRate) << node;
    }
}

TEST_F(WrittenReplay, TheCopyCarriesTheSamplesWithBothOrientationForms)
{
    const std::wstring file = WriteRun("run.csv", 1);
    LogReaderSettings settings = OnRequest(file);
    settings.writeReplay = true;
    const auto first = ReplayAll(settings);
    // The copy lies beside the original, with "-replay_1" put before the extension: run.csv gives
    // run-replay_1.csv.
    const fs::path copy = dir.Path() / "run-replay_1.csv";
    ASSERT_TRUE(fs::exists(copy));

    LogWriterCSVSettings copied = written;
    // 3 asks for quaternion and Euler columns together. The original has the quaternion alone, so
    // this is the one difference between the two legends.
    copied.columns.quaternionEuler = 3;
    const std::vector<std::string> lines = fileLines(copy);
    // Title, units and legend, then 2 * 3 data lines: nine in all.
    ASSERT_EQ(lines.size(), 3 + 2 * kPerNode);
    EXPECT_EQ(lines[0], "# Unit of measurement");
    // CreateUnits is called on a writer object, while CreateLegend is called on the class, so a
    // short-lived writer is built from the copy's columns.
    LogWriterSettings unitSettings;
    unitSettings.csvSettings = copied;
    EXPECT_EQ(lines[1], "# " + CSVLogWriter(unitSettings, L"").CreateUnits());
    EXPECT_EQ(lines[2], CSVLogWriter::CreateLegend(copied));
    EXPECT_NE(lines[2].find(",quat1,quat2,quat3,quat4,roll,pitch,yaw,"), std::string::npos);

    // The copy replays to what the original gave.
    const auto again = ReplayAll(OnRequest(copy.wstring()));
    ASSERT_EQ(again.size(), first.size());
    for (const auto& [node, samples] : first) {
        ASSERT_EQ(again.at(node).size(), samples.size()) << node;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            EXPECT_EQ(Describe(again.at(node)[k]), Describe(samples[k])) << node << " " << k;
        }
    }

    // Outside readers see the legend's columns.
    const ProgramResult read =
        RunProgram({"/usr/bin/python3", std::string(TAVORIN_TESTS_DIR) + "/consumers/csv_read.py", copy.string()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    // Builds the list as the script prints it: a legend "a,b" first gives "columns": ["a,b"], and
    // replacing the comma turns it into "columns": ["a", "b"].
    std::string names = "\"columns\": [\"" + lines[2] + "\"]";
    utils::replaceAll(names, ",", "\", \"");
    EXPECT_NE(read.output.find(names), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("\"rows\": " + std::to_string(2 * kPerNode)), std::string::npos) << read.output;
}

TEST_F(CSVReplayTest, OnRequestToTheEndOfTheFile)
{
    const std::wstring file =
        WriteLines("four.csv", {"# Unit of measurement", "timestamp,node-id,ax,ay,az", "0.1,3,1,2,3", "0.2,3,1,2,3",
                                "0.3,4,1,2,3", "0.4,3,1,2,3"});
    const auto listener = std::make_shared<RecordingListener>();
    // Added before the replay is opened, so that the events of the start are recorded too.
    LogReader::AddListener(file, listener);
    ASSERT_TRUE(LogReader::UpdateLogReader(OnRequest(file), {clock, nullptr}));
    LogCapture log(0);
    // The request for 10 is more than the four data lines can serve, so the read runs into the end
    // of the file, hands over what it has and stops the replay.
    const auto read = LogReader::getSamples(file, 10);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.at(3).size(), 3u);
    EXPECT_EQ(read.at(4).size(), 1u);
    const std::vector<std::string> texts = log.Texts();
    // This count and the next belong together: there is one read error in the log, and it is the
    // one for the end of the file.
    EXPECT_EQ(Containing(texts, "Read error=").size(), 1u);
    EXPECT_EQ(Containing(texts, "Read error=CSVLogReader::file stream dried up").size(), 1u);
    EXPECT_EQ(Containing(texts, "Stopping CSVLogReader " + utils::wstr2str(file)).size(), 1u);
    EXPECT_EQ(LogReader::GetProgress(file), 100u);
    // With true, a stopped replay no longer counts. With false it is still known, which is why its
    // progress and source info can be asked for after the end.
    EXPECT_FALSE(LogReader::HasLogReader(file, true));
    EXPECT_TRUE(LogReader::HasLogReader(file, false));
    EXPECT_TRUE(LogReader::getSamples(file, 10).empty());
    // Samples read on request reach the caller only.
    EXPECT_EQ(Received(L"log:" + file, 3), 0u);

    std::vector<int> progress;
    int stopped = 0;
    for (const ReplayEvent& event : listener->Take()) {
        // Events other than progress become -1, so the vector checked below fixes their order as
        // well: one event, 0, 100, one event. A further event of either sort would make it longer.
        progress.push_back(event.kind == ReplayEvent::Progress ? event.percent : -1);
        stopped += event.kind == ReplayEvent::Status && event.text == L"stopped" ? 1 : 0;
    }
    EXPECT_EQ(progress, (std::vector<int>{-1, 0, 100, -1}));
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(LogReader::GetSourceInfo(file).ToString(), LogWriterSourceInfo().ToString());
}

TEST_F(CSVReplayTest, Refusals)
{
    const std::wstring file = WriteLines("timed.csv", {"timestamp,node-id,ax,ay,az", "0.1,3,1,2,3"});
    // Opened for asynchronous reading. The manual clock is not moved in this test, so the replay
    // is still running when the request comes in.
    ASSERT_TRUE(LogReader::UpdateLogReader(LogReaderSettings(file, 5000, true, LOG_FILE_CSV), {clock, nullptr}));
    try {
        LogReader::getSamples(file, 1);
        // Reached when nothing was thrown. ADD_FAILURE records the failure without throwing, so
        // the handler below does not hide it.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CSVLogReader::getSamples file is already read asynchronously");
    }
    // The refused request must leave the asynchronous replay running.
    EXPECT_TRUE(LogReader::HasLogReader(file, true));

    try {
        // Constructed directly instead of through LogReader, so that the check made by the reader
        // itself is what answers.
        OpenCSVReader direct(LogReaderSettings(L"", 0, false, LOG_FILE_CSV), {clock, nullptr});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CSVLogReader: log filename is empty");
    }

    // The registry's test open of "" fails before any replay is made.
    LogCapture log(2);
    EXPECT_FALSE(LogReader::UpdateLogReader(LogReaderSettings(L"", 0, false, LOG_FILE_CSV), {clock, nullptr}));
    EXPECT_FALSE(LogReader::HasLogReader(L"", false));
    EXPECT_TRUE(log.Texts().empty());
}

// A header, the legend and data lines of node 7: 250 lines.
std::vector<std::string> pacedLines()
{
    std::vector<std::string> lines = {"# Unit of measurement", "# s,-,m/s²,m/s²,m/s²", "timestamp,node-id,ax,ay,az"};
    // The size of the vector ends the loop, not k: three header lines leave 247 data lines, with k
    // from 0 to 246.
    for (unsigned k = 0; lines.size() < 250; ++k) {
        // The x acceleration carries the running number of the line, so a test can see a lost,
        // doubled or swapped sample from its value.
        lines.push_back(std::to_string(0.01 * k) + ",7," + std::to_string(k) + ",0,9.81");
    }
    return lines;
}

TEST_F(CSVReplayTest, PacedByLinesOnTheReplayClock)
{
    const std::wstring file = WriteLines("paced.csv", pacedLines());
    const std::wstring source = L"log:" + file;
    const auto listener = std::make_shared<RecordingListener>();
    // The callback may run on another thread than the test, so the set of thread ids it fills is
    // guarded.
    std::mutex threadsMutex;
    std::set<std::thread::id> threads;
    // Set before the listener is registered, so that the first event is caught too. It refers to
    // locals of this test, which therefore have to outlive the replay.
    listener->onEvent = [&](const ReplayEvent&) {
        const std::lock_guard<std::mutex> lock(threadsMutex);
        threads.insert(std::this_thread::get_id());
    };
    LogReader::AddListener(file, listener);
    // 100 lines every millisecond.
    ASSERT_TRUE(LogReader::UpdateLogReader(LogReaderSettings(file, 10, true, LOG_FILE_CSV), {clock, nullptr}));
    // Opening the replay delivers nothing yet; the first lines wait for a tick of the clock.
    EXPECT_EQ(Received(source, 7), 0u);
    // The three header lines count towards the first tick.
    for (const unsigned long expected : {97ul, 197ul, 247ul}) {
        // One tick reads 100 lines. The first gives 100 - 3 = 97 samples, the second 197, and the
        // third takes the remaining 50 lines and meets the end.
        ASSERT_TRUE(clock->RunNext(Ms(1)));
        EXPECT_EQ(Received(source, 7), expected);
    }
    // After the end no tick may be left waiting on the clock.
    EXPECT_EQ(clock->PendingCount(), 0u);
    EXPECT_FALSE(LogReader::HasLogReader(file, true));
    EXPECT_EQ(clock->Delays(), (std::vector<Ms>{Ms(1), Ms(1), Ms(1)}));

    const auto events = listener->Take();
    // The percentages come from whole-number division of the lines read by 251: 100 lines give 39
    // and 200 give 79. The closing 100 comes with the end.
    std::vector<int> progress;
    std::size_t samples = 0;
    for (const ReplayEvent& event : events) {
        if (event.kind == ReplayEvent::Progress) {
            progress.push_back(event.percent);
        }
        if (event.kind == ReplayEvent::Received) {
            EXPECT_EQ(event.source, source);
            EXPECT_EQ(event.node, 7u);
            EXPECT_EQ(event.configs + event.commands, 0u);
            ASSERT_EQ(event.samples, 1u);
            // The samples counted so far equal the number stored in the line, so this checks order
            // and completeness in one go.
            EXPECT_EQ(event.sampleVector->front().accel[0], static_cast<double>(samples));
            ++samples;
        }
    }
    EXPECT_EQ(samples, 247u);
    // 251 lines with the empty one after the last line end.
    EXPECT_EQ(progress, (std::vector<int>{0, 100 * 100 / 251, 200 * 100 / 251, 100}));
    // A single id in the set: the start, the samples and the stop are all reported on the thread
    // of the Listen context.
    EXPECT_EQ(threads, (std::set<std::thread::id>{RunOn(AsyncThread::GetIOContext(ContextType::Listen))}));
    // The samples are also kept for later polling under the replay's source name. The limit of
    // 1000 is above the 247 there are, so none is cut off, and the last one is number 246.
    const auto buffered = DataBuffer::GetSamples(source, 7, 1000, false);
    ASSERT_EQ(buffered.size(), 247u);
    EXPECT_EQ(buffered.back().accel[0], 246.0);
}

TEST_F(CSVReplayTest, ProgressReportedOnlyWhenItChanges)
{
    const std::wstring file = WriteLines("steps.csv", pacedLines());
    const auto listener = std::make_shared<RecordingListener>();
    LogReader::AddListener(file, listener);
    // One line per tick, one after the other.
    ASSERT_TRUE(LogReader::UpdateLogReader(LogReaderSettings(file, 0, true, LOG_FILE_CSV), {clock, nullptr}));
    // The ticks are due without delay, so advancing by nothing runs them one after another to the
    // end of the file.
    clock->Advance(Ms(0));
    EXPECT_FALSE(LogReader::HasLogReader(file, true));
    // One delay is recorded per tick, as in the paced test. There are more than the 250 lines
    // because the end is met only by reading on past the last one.
    EXPECT_EQ(clock->Delays().size(), 252u);
    std::vector<int> progress;
    for (const ReplayEvent& event : listener->Take()) {
        if (event.kind == ReplayEvent::Progress) {
            progress.push_back(event.percent);
        }
    }
    // Each percent once from the ticks, then the stop's 100.
    ASSERT_EQ(progress.size(), 102u);
    // One percent spans 2.51 lines, so neighbouring ticks often work out the same number: 3 * 100
    // / 251 and 5 * 100 / 251 are both 1. The repeats must not be reported.
    for (std::size_t k = 0; k <= 100; ++k) {
        EXPECT_EQ(progress[k], static_cast<int>(k));
    }
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(CSVReplayTest, CompletionQueuedBeforeTheRemovalLeavesTheReplayAlone)
{
    const std::wstring file = WriteLines("late.csv", pacedLines());
    const auto late = std::make_shared<LateQueue>();
    ASSERT_TRUE(LogReader::UpdateLogReader(LogReaderSettings(file, 0, true, LOG_FILE_CSV), {late, nullptr}));
    // LateQueue keeps the callback instead of running it, so the first tick is still outstanding
    // when the replay is removed.
    ASSERT_EQ(late->callbacks.size(), 1u);
    ASSERT_TRUE(LogReader::RemoveLogReader(file));
    // Runs the tick after its replay is gone, as happens when a timer has already fired at the
    // moment of removal. It must do no harm and deliver no sample.
    for (auto& callback : late->callbacks) {
        callback();
    }
    EXPECT_EQ(Received(L"log:" + file, 7), 0u);
}

// The hardware type goes into the replay settings; the serial is what the decoder should then hold
// for node 12.
struct IdentityCase {
    unsigned hardwareType;
    std::uint64_t serial;
};

class NodeIdentity : public CSVReplayTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(NodeIdentity, FromTheSettingsHardwareType)
{
    const std::wstring file = WriteLines("identity.csv", {"timestamp,node-id,ax,ay,az", "0.1,12,1,2,3"});
    LogReaderSettings settings = OnRequest(file);
    // The file names nothing but the node id, so the hardware type has to come from here.
    settings.validateSettings.hardwareType = GetParam().hardwareType;
    ReplayAll(settings);
    const auto decoder = LogReader::getTransformer(file);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->getSerialInfo(12).serialNr, GetParam().serial);
    EXPECT_EQ(static_cast<unsigned>(decoder->getServiceInfo(12).hardwareID), GetParam().hardwareType);
    // The node id must be recoverable from the composed serial, whatever hardware type sits above
    // it.
    EXPECT_EQ(decoder->getDeviceInfo(12).GetNodeID(), 12u);
}

// Type 3 gives 3 * 524288 + 12 = 1572876. Type 0 adds nothing, so the serial is the bare node id.
INSTANTIATE_TEST_SUITE_P(HardwareTypes, NodeIdentity,
                         ::testing::Values(IdentityCase{3, 3 * (1u << 19) + 12}, IdentityCase{0, 12}));

// Estimation switched on for one test, and off again whatever happens.
class Estimation {
public:
    // The switch is static and shared by the whole program, so leaving it on would reach into
    // other tests. The destructor also runs when an ASSERT leaves the test early. It switches off
    // rather than restoring an earlier state, so nested objects would end the estimation too soon.
    Estimation() { OrientationAlgorithmImpl::setEnabled(true); }
    ~Estimation() { OrientationAlgorithmImpl::setEnabled(false); }
    // A copy would switch the estimation off when it is destroyed, while the first object is still
    // in use.
    Estimation(const Estimation&) = delete;
    Estimation& operator=(const Estimation&) = delete;
};

TEST_F(CSVReplayTest, TheEstimatorTakesOverOnlyForTheCopy)
{
    const Estimation estimation;
    // A turn of 90 degrees about z: w and z are the cosine and sine of 45 degrees. It is far from
    // the orientation in the file, so the two sources cannot be confused.
    const Quaternion turned(std::sqrt(0.5), 0, 0, std::sqrt(0.5));
    // Both rounds use a file name of their own, and with it a source name, so the estimator state
    // of the first does not reach the second.
    for (const bool writeReplay : {false, true}) {
        SCOPED_TRACE(writeReplay);
        const std::wstring file =
            WriteLines(writeReplay ? "copied.csv" : "kept.csv",
                       {"timestamp,node-id,ax,ay,az,quat1,quat2,quat3,quat4", "0.5,12,0,0,9.81,1,0,0,0"});
        // The node's estimator, made before the replay, holds a quarter turn.
        OrientationAlgorithmImpl::setOrientation(L"log:" + file, 12, turned);
        LogReaderSettings settings = OnRequest(file);
        settings.writeReplay = writeReplay;
        const auto samples = ReplayAll(settings);
        ASSERT_EQ(samples.at(12).size(), 1u);
        const Sample& sample = samples.at(12).front();
        ASSERT_TRUE(sample.orientationValid && sample.eulerValid);
        // Without a copy the quaternion of the file stands. With one, the estimator's orientation
        // replaces it, although the file has a valid one.
        const Quaternion expected = writeReplay ? turned : Quaternion(1, 0, 0, 0);
        EXPECT_NEAR(sample.orientation.w, expected.w, 1e-9);
        EXPECT_NEAR(sample.orientation.z, expected.z, 1e-9);
        // The third angle is the yaw. Its sign is dropped, so the check asks for the size of the
        // turn and not its direction.
        EXPECT_NEAR(std::fabs(sample.euler[2]), writeReplay ? 90.0 : 0.0, 1e-6);
    }
}

}  // namespace
}  // namespace tavorin::test
