// The own binary log replay: pacing on the manual clock, delivery to the
// sample buffers and the listeners, the end of the file, reading on
// request, pausing, and removal while a tick runs.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "io/logger/LogReader.h"
#include "data/Bytes.h"
#include "data/Strings.h"
#include "support/LogCapture.h"
#include "tests/io/headers/WireBytes.h"
#include "tests/io/logger/ReplaySupport.h"

namespace tavorin::test {
namespace {

using Replay = ReplayTest;

// Progress reports may come in between at any point. Dropping them lets a test address the
// remaining events by position.
std::vector<ReplayEvent> withoutProgress(const std::vector<ReplayEvent>& events)
{
    std::vector<ReplayEvent> kept;
    for (const auto& event : events) {
        if (event.kind != ReplayEvent::Progress) {
            kept.push_back(event);
        }
    }
    return kept;
}

// Counts only status events that are disconnected and carry the text "stopped", so the "opening"
// status is not included.
int countStopped(const std::vector<ReplayEvent>& events)
{
    int stopped = 0;
    for (const auto& event : events) {
        stopped += event.kind == ReplayEvent::Status && !event.connected && event.text == L"stopped" ? 1 : 0;
    }
    return stopped;
}

bool logged(const std::vector<std::string>& texts, const std::string& start)
{
    for (const auto& text : texts) {
        // With a start position of 0, rfind tests just the beginning of the text, which makes this
        // a prefix comparison.
        if (text.rfind(start, 0) == 0) {
            return true;
        }
    }
    return false;
}

// A log replayed on the manual clock with a recording pause.
class Paced : public ReplayTest {
protected:
    void Start(const NodeLog& log, const char* name, std::uint32_t readInterval)
    {
        file = log.Write(dir.Path() / name);
        source = L"log:" + file;
        // The pause needs the source name to look up how many samples have arrived at each step,
        // so the file has to be written and named first.
        pause = std::make_unique<RecordingPause>(source, NodeLog::kNode);
        ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, readInterval), pause->Environment(clock)));
    }

    std::wstring file;
    std::wstring source;
    std::unique_ptr<RecordingPause> pause;
};

TEST_F(Paced, OneSampleEveryFiveMillisecondsSpreadsARecordOverItsTick)
{
    Start(NodeLog().Records(3, 10), "slow.tvlog", 5000);

    Ms simulated(0);
    for (unsigned tick = 0; tick < 3; ++tick) {
        // The wait is taken from what the replay itself armed last, so the timer is run with
        // exactly the delay it asked for.
        const Ms wait = clock->Delays().back();
        ASSERT_EQ(wait, Ms(5)) << tick;
        ASSERT_TRUE(clock->RunNext(wait)) << tick;
        simulated += wait;
        const auto steps = pause->Steps();
        pause->Clear();
        // Ten samples have nine gaps between them. The tenth gap is the wait for the next tick, so
        // each tick accounts for 5 + 9 * 5 = 50 ms.
        ASSERT_EQ(steps.size(), 9u) << tick;
        for (unsigned i = 0; i < steps.size(); ++i) {
            // The first sample at once, each further one after 5 ms.
            EXPECT_EQ(steps[i].length, Ms(5)) << tick;
            // Samples must arrive one at a time: in the second tick the first pause already sees
            // 11 samples, the next one 12.
            EXPECT_EQ(steps[i].received, tick * 10 + i + 1) << tick;
            simulated += steps[i].length;
        }
        EXPECT_EQ(Received(source), (tick + 1) * 10u);
    }
    // 30 samples in 150 ms of replay: 200 per second.
    EXPECT_EQ(simulated, Ms(150));
}

// At 10 microseconds a sample, a record of 64 is worth 640 microseconds, less than the shortest
// wait of 1 ms, so a tick takes two records worth 1280. Waiting 1 ms leaves 280 microseconds
// owing. After 36 ticks that is 10080, and the replay pays back the whole 10 ms on top of the
// usual one, hence 11 ms. The 80 left over carry on into the next round.
TEST_F(Paced, FastPacingPaysTheBacklogBackWithOneLongerWait)
{
    Start(NodeLog().Records(150, 64), "fast.tvlog", 10);

    // 72 ticks use 144 of the 150 records, so both long waits are seen before the end of the file
    // can interfere.
    for (unsigned tick = 1; tick <= 72; ++tick) {
        ASSERT_TRUE(clock->RunNext(clock->Delays().back())) << tick;
        // Two records of 64 each tick, without pausing.
        EXPECT_EQ(Received(source), tick * 128u) << tick;
        const Ms expected = tick % 36 == 0 ? Ms(11) : Ms(1);
        EXPECT_EQ(clock->Delays().back(), expected) << tick;
    }
    EXPECT_TRUE(pause->Steps().empty());
}

// Paced on the manual clock, where every reading of the clock costs
// `readCost` and a pause lasts `oversleep` longer than asked, as a loaded
// machine's would.
class PacedOnClock : public ReplayTest {
protected:
    void Start(const NodeLog& log, std::uint32_t readInterval)
    {
        file = log.Write(dir.Path() / "clocked.tvlog");
        source = L"log:" + file;
        ReplayEnvironment environment;
        environment.timers = clock;
        // No thread sleeps here: a pause simply moves the manual clock on. The members are read
        // through this at every call, so a test can change the oversleep or the cost of a reading
        // while the replay is running.
        environment.pause = [this](Ms step, const ReplayInterrupt&) { clock->Pass(step + oversleep); };
        environment.now = [this] {
            // The cost is charged before the time is returned, so the replay sees its own work as
            // time that has gone by.
            clock->Pass(readCost);
            return clock->Now();
        };
        ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, readInterval), environment));
    }

    std::wstring file;
    std::wstring source;
    Ms readCost{1};
    Ms oversleep{0};
};

TEST_F(PacedOnClock, TimeSpentInTicksDoesNotSlowTheAskedRate)
{
    struct Case {
        unsigned perRecord;
        Ms oversleep;
    };
    // One sample per tick, and ten per tick with nine pauses in between.
    for (const Case& pace : {Case{1, Ms(0)}, Case{10, Ms(1)}}) {
        SCOPED_TRACE(pace.perRecord);
        oversleep = pace.oversleep;
        // Both cases hold 400 samples, which last two seconds at the asked rate. The one second
        // replayed below cannot run into the end of the file.
        Start(NodeLog().Records(400 / pace.perRecord, pace.perRecord), 5000);
        // Both rounds write to the same path and so use the same source name; only the difference
        // over the measured second counts.
        const unsigned long before = Received(source);
        clock->Advance(Ms(1000));
        // 200 samples asked per second; a tick costing a millisecond on a
        // period counted from its end would give 166.
        EXPECT_GE(Received(source) - before, 198u);
        EXPECT_LE(Received(source) - before, 201u);
        // The reader and its timers must be gone before the next round, which starts a replay
        // under the same file name again.
        LogReader::RemoveAll();
        clock->DropAll();
    }
}

// Half a second at 5 ms a sample is worth 100 samples. After such a gap the replay must carry on
// at its normal rate from the present instead of delivering them at once.
TEST_F(PacedOnClock, AStallIsNotMadeUpInABurst)
{
    Start(NodeLog().Records(400, 1), 5000);
    clock->Advance(Ms(100));
    const unsigned long beforeStall = Received(source);
    // One reading of the clock that finds half a second gone.
    readCost = Ms(500);
    ASSERT_TRUE(clock->RunNext(Ms(5)));
    // With readings free again, the next 50 ms hold exactly ten periods.
    readCost = Ms(0);
    // The delay after the stall is the ordinary one, neither zero to catch up nor longer.
    EXPECT_EQ(clock->Delays().back(), Ms(5));
    clock->Advance(Ms(50));
    // One sample from the tick that met the stall and ten from the 50 ms after it.
    EXPECT_EQ(Received(source) - beforeStall, 11u);
}

// An interval of 0 means as fast as possible. The identification and configuration at the start of
// the log hold no samples, so the first tick reads past them and ends with the first data record,
// like each later one with its own.
TEST_F(Paced, WithoutIntervalEachTickEndsAtTheFirstRecordWithSamples)
{
    Start(NodeLog().Records(4, 3), "asap.tvlog", 0);
    for (unsigned tick = 1; tick <= 4; ++tick) {
        ASSERT_TRUE(clock->RunNext()) << tick;
        EXPECT_EQ(Received(source), tick * 3u) << tick;
    }
    // The fifth tick finds no further record and ends the replay, which shows that the end is
    // discovered by reading and not together with the last record.
    EXPECT_TRUE(clock->RunNext());
    EXPECT_FALSE(LogReader::HasLogReader(file, true));
    for (const Ms delay : clock->Delays()) {
        EXPECT_EQ(delay, Ms(0));
    }
    EXPECT_TRUE(pause->Steps().empty());
}

TEST_F(Replay, EndOfFileStopsOnceAndKeepsTheSamples)
{
    const std::wstring file = NodeLog().Records(2, 10).Write(dir.Path() / "end.tvlog");
    const std::wstring source = L"log:" + file;
    const auto listener = std::make_shared<RecordingListener>();
    LogReader::AddListener(file, listener);
    std::vector<std::string> lines;
    {
        // Logged lines are captured only while the replay runs and are copied out before the
        // capture ends with this scope.
        LogCapture log(0);
        ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0), {clock, nullptr}));
        // Every tick is armed with no delay, so advancing by nothing plays the log through to its
        // end.
        clock->Advance(Ms(0));
        lines = log.Texts();
    }
    EXPECT_TRUE(logged(lines, "End of file"));
    // The flag asks for a reader that is still active. After the end the reader is inactive but
    // stays registered, so its progress can still be asked for.
    EXPECT_FALSE(LogReader::HasLogReader(file, true));
    EXPECT_TRUE(LogReader::HasLogReader(file, false));
    EXPECT_EQ(LogReader::GetProgress(file), 100u);
    const auto events = listener->Take();
    ASSERT_GE(events.size(), 2u);
    // The last two events have a fixed order: progress reaches 100 percent before the stop is
    // reported.
    EXPECT_EQ(events[events.size() - 2].kind, ReplayEvent::Progress);
    EXPECT_EQ(events[events.size() - 2].percent, 100);
    EXPECT_EQ(events.back().kind, ReplayEvent::Status);
    EXPECT_EQ(countStopped(events), 1);
    EXPECT_EQ(DataBuffer::GetSamples(source, NodeLog::kNode, 100, false).size(), 20u);

    // Settings change, but the replay does not start again.
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0), {clock, nullptr}));
    // Pausing and resuming is the path that would normally arm a timer again. After the end it
    // must neither do so nor tell the listeners, whose earlier events were already taken away
    // above.
    LogReaderSettings paused = Settings(file, 0, false);
    ASSERT_TRUE(LogReader::UpdateLogReader(paused, {clock, nullptr}));
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0), {clock, nullptr}));
    EXPECT_EQ(clock->PendingCount(), 0u);
    EXPECT_FALSE(LogReader::HasLogReader(file, true));
    EXPECT_TRUE(listener->Take().empty());
}

// Identification and configuration of node 5, then what the test lists:
// source information first, a node-0 configuration between its data.
class Delivery : public ReplayTest {
protected:
    std::wstring WriteLog(const char* name)
    {
        LogWriterSourceInfo info = LogFixture::EmptyInfo();
        info.description = L"bench run 7";
        NodeLog log(info);
        LogFixtureNode nodeZero;
        nodeZero.node = 0;
        nodeZero.config = *accelerometerConfig();
        // The records of node 0 stand between the two data records of node 5, so skipping them
        // must not disturb what comes after.
        log.Data(3).Raw(LogFixture::NodeRecords(nodeZero)).Data(4, 0).Data(2);
        return log.Write(dir.Path() / name);
    }
};

TEST_F(Delivery, RecordsInFileOrderWithoutNodeZeroOrSourceInformation)
{
    const std::wstring file = WriteLog("order.tvlog");
    const std::wstring source = L"log:" + file;
    const auto listener = std::make_shared<RecordingListener>();
    LogReader::AddListener(file, listener);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0), {clock, nullptr}));
    ASSERT_TRUE(clock->RunNext());
    // The source information stands in front of the data, so it is already available after the
    // first tick.
    EXPECT_EQ(LogReader::GetSourceInfo(file).description, L"bench run 7");
    clock->Advance(Ms(0));

    // With progress removed the sequence is fixed, and the checks below address the events by
    // index.
    const auto events = withoutProgress(listener->Take());
    // opening; version: response then its record; configuration; 3
    // samples; 2 samples; stopped.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].text, L"opening");
    EXPECT_EQ(events[1].kind, ReplayEvent::Service);
    EXPECT_TRUE(events[1].response);
    EXPECT_EQ(events[2].kind, ReplayEvent::Received);
    EXPECT_EQ(events[2].samples + events[2].configs + events[2].commands, 0u);
    EXPECT_GE(events[3].configs, 1u);
    EXPECT_EQ(events[3].samples, 0u);
    EXPECT_EQ(events[4].samples, 3u);
    EXPECT_EQ(events[5].samples, 2u);
    EXPECT_EQ(events[6].text, L"stopped");
    for (unsigned i = 1; i < 6; ++i) {
        EXPECT_EQ(events[i].node, NodeLog::kNode) << i;
        EXPECT_EQ(events[i].source, source) << i;
    }

    const auto buffered = DataBuffer::GetSamples(source, NodeLog::kNode, 100, false);
    ASSERT_EQ(buffered.size(), 5u);
    // The two deliveries of 3 and 2 samples are joined and compared with the buffer, since
    // listeners and buffer must see the same samples in the same order.
    std::vector<Sample> delivered = *events[4].sampleVector;
    delivered.insert(delivered.end(), events[5].sampleVector->begin(), events[5].sampleVector->end());
    for (unsigned i = 0; i < buffered.size(); ++i) {
        EXPECT_EQ(buffered[i].seqNr, delivered[i].seqNr) << i;
        EXPECT_EQ(buffered[i].index, delivered[i].index) << i;
    }
    // Node 0 has four samples in the log, none of which may be counted for the source.
    EXPECT_EQ(Received(source, 0), 0u);
    // The node-0 record still reached the decoding state.
    const auto decoder = LogReader::getTransformer(file);
    ASSERT_TRUE(decoder);
    EXPECT_TRUE(decoder->getLastConfig(0).HasConfigs());
}

// What a live run logs of the general service answers: each in a reply
// (group 0, type 1) that no longer names its request. The replay reads
// each as what it answers, as the run did.
TEST_F(Delivery, StoredServiceAnswersReplayAsTheirOwnKinds)
{
    const auto reply = [](const std::string& payload) {
        // From node 5; a service header of version 1, type 1, group 0.
        const Bytes message = hex("02 02 00 00 00 00 05 01 10 41 00 05 " + payload);
        // The length counts itself.
        Bytes record(4);
        // The length is written as 32 bits and includes its own four bytes. The echo answer has 12
        // header bytes and 4 of payload, so its record says 20.
        utils::setUnsigned(record.data(), static_cast<std::uint32_t>(4 + message.size()), 32);
        record.insert(record.end(), message.begin(), message.end());
        return record;
    };
    // Each text is only the beginning of what the response prints, so fields that follow are not
    // compared.
    const struct {
        const char* payload;
        const char* text;
    } answers[] = {
        {"00 00 01 00", "ServiceResponseEcho version=1 mtuLength=256"},
        {"00 00 00 01 00 00 00 02", "ServiceResponseGetSerialNr serialNr=4294967298"},
        {"40 00 00 00 0B 00 01 00 00 00 01 02 03", "ServiceResponseGetVersion hardwareID=11,"},
    };
    NodeLog log;
    for (const auto& answer : answers) {
        log.Raw(reply(answer.payload));
    }
    const std::wstring file = log.Data(2).Write(dir.Path() / "answers.tvlog");
    const auto listener = std::make_shared<RecordingListener>();
    LogReader::AddListener(file, listener);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0), {clock, nullptr}));
    ASSERT_TRUE(clock->RunNext());
    clock->Advance(Ms(0));

    std::vector<std::string> texts;
    for (const ReplayEvent& event : listener->Take()) {
        // Service events can also come without a response, and ToString must not be called on
        // those.
        if (event.kind == ReplayEvent::Service && event.response) {
            texts.push_back(utils::wstr2str(event.response->ToString()));
        }
    }
    // The node's identification first, then the three answers.
    ASSERT_EQ(texts.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The index is shifted by one to pass over the node's own identification, which the log
        // carries before the added records.
        EXPECT_EQ(texts[i + 1].rfind(answers[i].text, 0), 0u) << texts[i + 1];
    }
}

TEST_F(Delivery, OnRequestSamplesGoToTheCallerOnly)
{
    const std::wstring file = WriteLog("request.tvlog");
    const std::wstring source = L"log:" + file;
    const auto listener = std::make_shared<RecordingListener>();
    LogReader::AddListener(file, listener);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0, false), {clock, nullptr}));
    // Asking for no samples returns at once and does not move the position, as the progress of 0
    // confirms.
    EXPECT_TRUE(LogReader::getSamples(file, 0).empty());
    EXPECT_EQ(LogReader::GetProgress(file), 0u);

    // Node 0's four samples do not count: five of node 5 are needed.
    const auto read = LogReader::getSamples(file, 5);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read.count(NodeLog::kNode), 1u);
    const auto& samples = read.at(NodeLog::kNode);
    ASSERT_EQ(samples.size(), 5u);
    for (unsigned i = 1; i < samples.size(); ++i) {
        // The samples must rise strictly by sequence number and, within one number, by index, so
        // duplicates fail as well.
        EXPECT_TRUE(samples[i - 1].seqNr < samples[i].seqNr ||
                    (samples[i - 1].seqNr == samples[i].seqNr && samples[i - 1].index < samples[i].index))
            << i;
    }
    // Samples read on request are handed to the caller and do not go into the buffer that the
    // timed replay fills.
    EXPECT_EQ(Received(source), 0u);
    EXPECT_EQ(LogReader::GetSourceInfo(file).description, L"bench run 7");

    // The end: an empty map every time, "stopped" once.
    EXPECT_TRUE(LogReader::getSamples(file, 5).empty());
    EXPECT_TRUE(LogReader::getSamples(file, 5).empty());
    EXPECT_FALSE(LogReader::HasLogReader(file, true));
    const auto events = withoutProgress(listener->Take());
    // Apart from progress the listeners hear only the opening and the stop. No samples or service
    // answers reach them on this path.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].text, L"opening");
    EXPECT_EQ(events[1].text, L"stopped");
}

TEST_F(Replay, LogCutInsideALengthFieldEndsTheRequestedReadWithItsSamples)
{
    // Two bytes are half of the four-byte length of a record, so the reader runs out of data
    // before it knows how long the next record would be.
    const std::wstring file = NodeLog().Records(5, 7).Raw({0x00, 0x00}).Write(dir.Path() / "cut.tvlog");
    const auto listener = std::make_shared<RecordingListener>();
    LogReader::AddListener(file, listener);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0, false), {clock, nullptr}));
    LogReader::SamplesByNode read;
    std::vector<std::string> lines;
    {
        LogCapture log(0);
        // Far more samples are asked for than the file has, so the read is certain to run into the
        // cut. The error must be turned into a normal end that still returns what was collected.
        ASSERT_NO_THROW(read = LogReader::getSamples(file, 1000));
        lines = log.Texts();
    }
    ASSERT_EQ(read.count(NodeLog::kNode), 1u);
    // Five whole records of seven samples each.
    EXPECT_EQ(read.at(NodeLog::kNode).size(), 35u) << "every sample of the whole records";
    EXPECT_TRUE(logged(lines, "read error=Reading out-of-bounds."));
    EXPECT_FALSE(LogReader::HasLogReader(file, true));
    // The fault counts as the end of the file: progress is complete, and further requests return
    // nothing without a second "stopped".
    EXPECT_EQ(LogReader::GetProgress(file), 100u);
    EXPECT_TRUE(LogReader::getSamples(file, 1000).empty());
    EXPECT_EQ(countStopped(listener->Take()), 1);
}

TEST_F(Replay, ReadingOnRequestIsRefusedWhileReadingOnTheTimer)
{
    const std::wstring file = NodeLog().Records(2, 4).Write(dir.Path() / "timed.tvlog");
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0), {clock, nullptr}));
    // Written out by hand instead of with EXPECT_THROW so that the text of the error can be
    // compared too.
    try {
        LogReader::getSamples(file, 5);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "TvlogReader::getSamples file is already read asynchronously");
    }
    // The refused request must not have used up any records: the timed replay is still active, and
    // its first tick delivers the four samples of the first record.
    EXPECT_TRUE(LogReader::HasLogReader(file, true));
    ASSERT_TRUE(clock->RunNext());
    EXPECT_EQ(Received(L"log:" + file), 4u);
}

TEST_F(Replay, CompressedLogReplaysLikeThePlainOne)
{
    NodeLog log;
    log.Records(5, 7);
    const std::wstring plain = log.Write(dir.Path() / "same.tvlog");
    // Both files come from the same log object, so only the suffix, and with it the compression,
    // differs.
    const std::wstring packed = log.Write(dir.Path() / "same.tvlog.gz");
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(plain, 0, false), {clock, nullptr}));
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(packed, 0, false), {clock, nullptr}));
    const auto fromPlain = LogReader::getSamples(plain, 1000);
    const auto fromPacked = LogReader::getSamples(packed, 1000);
    ASSERT_EQ(fromPlain.size(), 1u);
    ASSERT_EQ(fromPacked.size(), 1u);
    const auto& expected = fromPlain.at(NodeLog::kNode);
    const auto& actual = fromPacked.at(NodeLog::kNode);
    ASSERT_EQ(expected.size(), 35u);
    // The sizes are asserted before the loop, because it indexes both vectors with one counter.
    ASSERT_EQ(actual.size(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].seqNr, expected[i].seqNr) << i;
        EXPECT_EQ(actual[i].index, expected[i].index) << i;
        EXPECT_EQ(actual[i].accel[0], expected[i].accel[0]) << i;
        EXPECT_EQ(actual[i].timestamp, expected[i].timestamp) << i;
    }
}

TEST_F(Replay, DamagedCompressedLogReportsTheFaultThenPlaysWhatWasRead)
{
    NodeLog log;
    log.Records(5, 7);
    const std::wstring plain = log.Write(dir.Path() / "whole.tvlog");
    const std::wstring file = log.Write(dir.Path() / "damaged.tvlog.gz");
    // Only the checksum is altered. The data in front of it still unpacks completely, which is why
    // the message names the full size of the plain file and all 35 samples are played.
    damageCompressed(dir.Path() / "damaged.tvlog.gz", CompressedDamage::ChecksumFlipped);
    const auto listener = std::make_shared<RecordingListener>();
    LogReader::AddListener(file, listener);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0), {clock, nullptr}));
    clock->Advance(Ms(0));

    const auto events = listener->Take();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].text, L"opening");
    EXPECT_EQ(events[1].kind, ReplayEvent::Progress);
    EXPECT_TRUE(events[1].text.empty());
    // The fault is reported as the second progress event, ahead of the samples. It is a message to
    // the user and does not end the replay.
    EXPECT_EQ(events[2].kind, ReplayEvent::Progress);
    EXPECT_EQ(events[2].type, PROGRESS_REPLAY);
    EXPECT_EQ(events[2].text, L"Error: damaged input, " + std::to_wstring(std::filesystem::file_size(plain)) +
                                  L" bytes read before the fault.");
    EXPECT_EQ(countStopped(events), 1);
    EXPECT_EQ(Received(L"log:" + file), 35u);
}

TEST_F(Paced, PausedWhileATickSleepsThenResumed)
{
    Start(NodeLog().Records(3, 10), "pause.tvlog", 5000);
    pause->Hold(true);
    // The tick runs on a thread of its own because it is going to be held in its pause while this
    // thread changes the settings.
    std::thread ticker([&] { EXPECT_TRUE(clock->RunNext(Ms(5))); });
    // The settings may change only once the tick is really inside its pause. Otherwise the update
    // could come before the tick and a different case would be tested.
    ASSERT_TRUE(pause->WaitUntilPausing());
    pause->Hold(false);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 5000, false), pause->Environment(clock)));
    // The tick has to be finished before its pauses and samples are counted.
    ticker.join();
    // The rest of the record at once, after the one pause that was cut.
    EXPECT_EQ(pause->Steps().size(), 1u);
    EXPECT_EQ(Received(source), 10u);

    // The tick armed before the pause still runs, and arms none.
    ASSERT_EQ(clock->PendingCount(), 1u);
    ASSERT_TRUE(clock->RunNext(Ms(5)));
    EXPECT_EQ(Received(source), 20u);
    EXPECT_EQ(clock->PendingCount(), 0u);
    // A paused reader still counts as active, unlike one that has reached the end of its file.
    EXPECT_TRUE(LogReader::HasLogReader(file, true));

    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 5000), pause->Environment(clock)));
    ASSERT_TRUE(clock->RunNext(Ms(5)));
    // The third record follows directly on the second, so nothing was lost or repeated over the
    // pause and the resumption.
    EXPECT_EQ(Received(source), 30u);
}

// The removal comes from this thread while the tick is held in a pause on the other one. It has to
// interrupt that pause and must not wait for the nine that a record of ten samples would take.
TEST_F(Replay, RemovalWhileATickSleepsReturnsPromptly)
{
    const std::wstring file = NodeLog().Records(2, 10).Write(dir.Path() / "remove.tvlog");
    const std::wstring source = L"log:" + file;
    const auto listener = std::make_shared<RecordingListener>();
    LogReader::AddListener(file, listener);
    RecordingPause pause(source, NodeLog::kNode);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 5000), pause.Environment(clock)));
    pause.Hold(true);
    std::thread ticker([&] { EXPECT_TRUE(clock->RunNext(Ms(5))); });
    ASSERT_TRUE(pause.WaitUntilPausing());
    pause.Hold(false);
    EXPECT_TRUE(LogReader::RemoveLogReader(file));
    ticker.join();
    // Asked without the active flag: after a removal the reader is no longer even registered.
    EXPECT_FALSE(LogReader::HasLogReader(file, false));
    // Queued before the removal, delivered after it.
    EXPECT_EQ(countStopped(listener->Take()), 1);
    // The tick it armed was cancelled; its completion only says so.
    clock->Advance(Ms(1000));
    // No timer may be left over that would later call into a reader that has been removed.
    EXPECT_EQ(clock->PendingCount(), 0u);
}

// The queue keeps the timer callbacks and runs none by itself. This reproduces a completion that
// was already on its way when the reader was removed: calling it afterwards must be harmless and
// deliver no sample.
TEST_F(Replay, CompletionQueuedBeforeTheRemovalLeavesTheReplayAlone)
{
    const std::wstring file = NodeLog().Records(2, 10).Write(dir.Path() / "late.tvlog");
    const auto late = std::make_shared<LateQueue>();
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 5000), {late, nullptr}));
    // Starting the replay arms exactly one timer, which is the callback run after the removal.
    ASSERT_EQ(late->callbacks.size(), 1u);
    ASSERT_TRUE(LogReader::RemoveLogReader(file));
    for (auto& callback : late->callbacks) {
        callback();
    }
    EXPECT_EQ(Received(L"log:" + file), 0u);
}

// The listener asks the registry from inside its own call. If a non-recursive lock were held while
// listeners are called, the replay would block here instead of reaching the end.
TEST_F(Replay, ListenerMayAskTheRegistryFromItsCalls)
{
    const std::wstring file = NodeLog().Records(3, 4).Write(dir.Path() / "ask.tvlog");
    const auto listener = std::make_shared<RecordingListener>();
    // Atomic, so the count stays correct whichever thread the listener is called on.
    std::atomic<int> answered{0};
    listener->onEvent = [&](const ReplayEvent&) {
        LogReader::HasLogReader(file, true);
        LogReader::GetProgress(file);
        ++answered;
    };
    LogReader::AddListener(L"", listener);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 0), {clock, nullptr}));
    clock->Advance(Ms(0));
    const auto events = listener->Take();
    // Each recorded event also ran the callback to its end, so none of the questions got stuck.
    EXPECT_EQ(answered.load(), static_cast<int>(events.size()));
    EXPECT_EQ(countStopped(events), 1);
    // The callback refers to local variables of this test, so the listener must be unregistered
    // before they go out of scope.
    LogReader::RemoveListener(L"", listener);
}

}  // namespace
}  // namespace tavorin::test
