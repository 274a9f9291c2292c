// What a logging link's writer is given for each received message: the
// own binary log gets the message records the raw listeners get, the other
// writers the samples (each once buffered) and configurations, on the
// reading thread or queued on the Logging thread; a writer replaced while
// messages flow loses and splits none.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "LinkLoggingSupport.h"
#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/TvlogWriter.h"
#include "support/LogCapture.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/headers/NodeFrames.h"

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;

// What reached the link's listeners on the Listen thread.
class MessageRecorder : public StreamListener {
public:
    void Received(const std::wstring& /*source*/, unsigned /*node*/,
                  const std::shared_ptr<std::vector<TavorinConfig>>& /*configurations*/,
                  const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // A null list counts as 0, so each decoded message leaves exactly one entry, whatever it
        // held.
        decodedSamples.push_back(samples ? samples->size() : 0);
    }
    void Received(const std::wstring& /*source*/, const std::vector<std::uint8_t>& bytes) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        records.push_back(bytes);
    }
    std::vector<Bytes> Records() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return records;
    }
    std::vector<std::size_t> DecodedSamples() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return decodedSamples;
    }

private:
    // Mutable, since both Received forms are const; the mutex covers the writes from the Listen
    // thread and the reads from the test.
    mutable std::mutex mutex;
    mutable std::vector<Bytes> records;
    mutable std::vector<std::size_t> decodedSamples;
};

// One call a recording writer got.
struct WriterCall {
    // Delivery is a whole message handed over through Received; the other two are the calls for a
    // single sample or configuration.
    enum Kind { Delivery, SampleCall, ConfigCall };
    Kind kind = Delivery;
    int writer = 0;
    unsigned node = 0;
    std::thread::id thread;
    // Samples of the node in the buffer when the call came.
    unsigned long buffered = 0;
    // The sample's frame.
    std::uint32_t frame = 0;
};

// Gathers the calls of all recording writers of a test in one list. The writers share its
// ownership with the fixture, so the notes outlive a writer that is replaced or dropped.
class WriterCalls {
public:
    void Add(WriterCall::Kind kind, int writer, unsigned node, unsigned long buffered = 0, std::uint32_t frame = 0)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({kind, writer, node, std::this_thread::get_id(), buffered, frame});
    }
    std::vector<WriterCall> Take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Leaves the list empty, so a second call returns only what came since.
        return std::exchange(calls, {});
    }

private:
    std::mutex mutex;
    std::vector<WriterCall> calls;
};

// A CSV writer that notes every call before writing.
class RecordingCSV : public CSVLogWriter {
public:
    // The id goes into each note, so writers that share one list can be told apart.
    RecordingCSV(const LogWriterSettings& settings, const std::wstring& source, std::shared_ptr<WriterCalls> calls,
                 int id)
        : CSVLogWriter(settings, source), calls(std::move(calls)), id(id)
    {
    }

    using CSVLogWriter::Received;
    // Noted before the base class passes the samples and configurations on, so a Delivery stands
    // ahead of the calls that belong to it.
    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configs,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        calls->Add(WriterCall::Delivery, id, node);
        CSVLogWriter::Received(source, node, configs, commands, samples);
    }
    void ReceivedSample(unsigned node, const Sample& sample) override
    {
        unsigned long lost = 0;
        unsigned long buffered = 0;
        // Read ahead of the base call, so nothing the CSV writer does can change the count. The
        // lost count only fills the argument.
        DataBuffer::GetStats(sourceName, node, lost, buffered);
        calls->Add(WriterCall::SampleCall, id, node, buffered, sample.seqNr);
        CSVLogWriter::ReceivedSample(node, sample);
    }
    void ReceivedConfig(unsigned node, const TavorinConfig& config) override
    {
        calls->Add(WriterCall::ConfigCall, id, node);
        CSVLogWriter::ReceivedConfig(node, config);
    }

private:
    const std::shared_ptr<WriterCalls> calls;
    const int id;
};

// An own binary log that notes the threads of its writes.
class ThreadNotingTvlog : public TvlogWriter {
public:
    using TvlogWriter::TvlogWriter;
    void WriteToFile(const std::vector<std::uint8_t>& bytes, std::size_t offset) override
    {
        // A write without bytes does not count for its thread. The lock ends before the base class
        // writes: it guards the set alone and is not held during file output.
        if (!bytes.empty()) {
            const std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        TvlogWriter::WriteToFile(bytes, offset);
    }
    std::set<std::thread::id> Threads()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return threads;
    }

private:
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

// Adds a listener and a shared call list to the logging links. A test calls TeachConfiguration
// before SamplesAndConfig, which builds its block from the channel and sample size learned there.
class ReceiveLogging : public LinkLoggingTest {
protected:
    std::shared_ptr<LoggingLink> MakeListened(bool logThread)
    {
        auto made = MakeLoggingLink(logThread);
        made->AddListener(recorder);
        return made;
    }

    // The link's transformer learns the accelerometer configuration; the
    // channel and sample size of its block follow.
    void TeachConfiguration(LoggingLink& link)
    {
        // Takes frame 1; the tests number their own messages from 2. A failed ASSERT below leaves
        // only this helper, and the test would go on with channel 0 and sample size 1.
        EXPECT_TRUE(Feed(link, nodeDataFrame(kNode, 1, accelerometerConfig()->GetBytes())));
        FlushListeners();
        const auto map = link.GetTransformer()->getChannelMap(kNode);
        ASSERT_TRUE(map && !map->empty());
        channel = map->begin()->first;
        sampleSize = map->begin()->second.Size();
    }
    // Three samples of frame `frame`, then a configuration.
    Bytes SamplesAndConfig(unsigned frame) const
    {
        // Block and configuration travel in one message, so a writer should get three sample calls
        // and then one configuration call for it.
        Bytes items = channelBlock(channel, sampleSize, 3);
        const Bytes config = accelerometerConfig()->GetBytes();
        items.insert(items.end(), config.begin(), config.end());
        return nodeDataFrame(kNode, frame, items);
    }

    const std::shared_ptr<MessageRecorder> recorder = std::make_shared<MessageRecorder>();
    const std::shared_ptr<WriterCalls> calls = std::make_shared<WriterCalls>();
    unsigned channel = 0;
    unsigned sampleSize = 1;
};

// logThread queues the writes on the Logging thread instead of making them on the reading one;
// knownNodes sets up a source with one identified node before the link is made.
struct TvlogCase {
    const char* name;
    bool logThread;
    bool knownNodes;
};

class OwnLogRecords : public ReceiveLogging, public testing::WithParamInterface<TvlogCase> {};

TEST_P(OwnLogRecords, AreTheRecordsTheRawListenersGot)
{
    std::unique_ptr<TableNodeSource> nodes;
    if (GetParam().knownNodes) {
        nodes = std::make_unique<TableNodeSource>();
        nodes->Set({identifiedNode(kNode)});
    }
    const auto link = MakeListened(GetParam().logThread);
    link->MakeWritersWith([&](const LogWriterSettings& settings, LogFileType) {
        return std::make_shared<ThreadNotingTvlog>(settings, kPort, 0, FlashFileItem(), DeviceInfo(0UL), true);
    });
    // Default settings: the library's version text makes a source record.
    const auto settings = Logging(dir.Path() / "link.tvlog");
    ASSERT_TRUE(link->SetLoggingSettings(settings));
    const fs::path file = link->LoggingCheckFileName(settings);
    // Held here so the noted threads can still be read after logging is switched off.
    auto writer = std::dynamic_pointer_cast<ThreadNotingTvlog>(link->LastWriter());
    ASSERT_TRUE(writer);

    ASSERT_TRUE(link->WriteServiceRequest(ServiceRequest(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {}), kNode));
    // Seven payloads go in and three records are expected, so the others must leave nothing with
    // the raw listener or in the file. The result of Feed is not checked here.
    for (const char* payload :
         {"02 00 00 00 00 05 06", "02 00 00 00 00 05 01 10 41 00 01 00 00 01 00", "02 00 00 00 00 05 01 11 21 01", "06",
          "02 00 FF FF 00 00 06", "02 00 00 00 00 05", "02 00 00 00 00 05 04 00 01 06"}) {
        Feed(*link, hex(payload));
    }
    // Logging is switched off first and both threads are drained after it, so no write or listener
    // call is pending when the notes are read.
    EXPECT_TRUE(link->SetLoggingSettings(Disabled()));
    FlushLogging();
    FlushListeners();
    const auto threads = writer->Threads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(*threads.begin(), GetParam().logThread ? LoggingThread() : std::this_thread::get_id());
    // The last holder lets go: the file closes.
    writer.reset();

    const auto raw = recorder->Records();
    ASSERT_EQ(raw.size(), 3u);
    // A record starts with its own length in four bytes, then a type byte, then the message: 4 + 1
    // + 7 = 12, or 0C in hex. The next one carries 15 message bytes: 4 + 1 + 15 = 20, or 14 in
    // hex.
    EXPECT_EQ(raw[0], hex("00 00 00 0C 02 02 00 00 00 00 05 06"));
    EXPECT_EQ(raw[1], hex("00 00 00 14 02 02 00 00 00 00 05 01 10 41 00 01 00 00 01 00"));
    EXPECT_EQ(raw[2], raw[0]) << "the transport message comes complete";

    const auto records = TvlogRecords(file);
    const std::size_t nodeRecords = GetParam().knownNodes ? 3 : 0;
    // One source record, the node records, then the raw ones: 1 + 3 + 3 = 7 with a known node and
    // 1 + 0 + 3 = 4 without.
    ASSERT_EQ(records.size(), 1 + nodeRecords + raw.size());
    EXPECT_EQ(records[0][4], FLASH_FILE_SOURCE_INFO);
    for (std::size_t k = 1; k <= nodeRecords; ++k) {
        // Bytes 4 to 10 are the record's type and the start of its message, up to the node number
        // 5.
        EXPECT_EQ(Bytes(records[k].begin() + 4, records[k].begin() + 11), hex("02 02 00 00 00 00 05")) << k;
    }
    EXPECT_EQ(std::vector<Bytes>(records.begin() + 1 + static_cast<long>(nodeRecords), records.end()), raw);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnLogRecords,
                         testing::Values(TvlogCase{"OnTheLoggingThread", true, false},
                                         TvlogCase{"OnTheReadingThread", false, false},
                                         TvlogCase{"KnownNodesFirst", true, true}),
                         [](const testing::TestParamInfo<TvlogCase>& info) { return std::string(info.param.name); });

TEST_F(ReceiveLogging, OnTheReadingThreadEachSampleOnceBufferedThenTheConfiguration)
{
    const auto link = MakeListened(false);
    // Taught before a writer exists, so this message adds no call to the list.
    TeachConfiguration(*link);
    link->MakeWritersWith([&](const LogWriterSettings& settings, LogFileType) {
        return std::make_shared<RecordingCSV>(settings, kPort, calls, 1);
    });
    ASSERT_TRUE(link->SetLoggingSettings(Logging(dir.Path() / "reading.csv")));
    FlushLogging();
    unsigned long before = 0;
    unsigned long lost = 0;
    // Taken as the base value, so samples already buffered do not matter.
    DataBuffer::GetStats(kPort, kNode, lost, before);

    EXPECT_TRUE(Feed(*link, SamplesAndConfig(2)));
    const auto got = calls->Take();
    // Three samples and one configuration but no Delivery: on the reading thread the writer is
    // called item by item.
    ASSERT_EQ(got.size(), 4u);
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(got[k].kind, WriterCall::SampleCall) << k;
        // For k = 0 the count is one above the base: this sample is in the buffer and the one
        // after it is not yet.
        EXPECT_EQ(got[k].buffered, before + k + 1) << "buffered before the writer hears of it";
        EXPECT_EQ(got[k].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(got[3].kind, WriterCall::ConfigCall);
    EXPECT_EQ(got[3].thread, std::this_thread::get_id());
}

TEST_F(ReceiveLogging, OnTheLoggingThreadOneDeliveryPerMessageInOrder)
{
    const auto link = MakeListened(true);
    TeachConfiguration(*link);
    link->MakeWritersWith([&](const LogWriterSettings& settings, LogFileType) {
        return std::make_shared<RecordingCSV>(settings, kPort, calls, 1);
    });
    ASSERT_TRUE(link->SetLoggingSettings(Logging(dir.Path() / "queued.csv")));
    for (unsigned frame = 2; frame <= 4; ++frame) {
        EXPECT_TRUE(Feed(*link, SamplesAndConfig(frame)));
    }
    // Must come before Take, which would otherwise miss calls that are still queued.
    FlushLogging();
    const auto logging = LoggingThread();
    const auto got = calls->Take();
    // Five calls for each message: the delivery, three samples and the configuration. Message m
    // fills the places 5m to 5m + 4, so the calls of two messages may not mix.
    ASSERT_EQ(got.size(), 3u * 5);
    for (unsigned message = 0; message < 3; ++message) {
        const WriterCall* call = &got[message * 5];
        EXPECT_EQ(call[0].kind, WriterCall::Delivery);
        EXPECT_EQ(call[0].node, kNode);
        for (unsigned k = 1; k <= 3; ++k) {
            EXPECT_EQ(call[k].kind, WriterCall::SampleCall);
            // A sample's sequence number is the frame number of its message, so message 0 shows
            // frame 2.
            EXPECT_EQ(call[k].frame, message + 2) << "in message order";
        }
        EXPECT_EQ(call[4].kind, WriterCall::ConfigCall);
        for (unsigned k = 0; k < 5; ++k) {
            EXPECT_EQ(call[k].thread, logging);
        }
    }
}

TEST_F(ReceiveLogging, WriterThatCannotOpenItsFileLeavesTheMessageToTheListeners)
{
    const auto link = MakeListened(false);
    TeachConfiguration(*link);
    // Succeeds although the folder is missing: the CSV writer opens its file with the first data,
    // so the failure shows while the message is fed.
    ASSERT_TRUE(link->SetLoggingSettings(Logging(dir.Path() / "missing" / "x.csv")));
    std::vector<std::string> texts;
    {
        // The reading thread also does the logging here, so the error line is out before Feed
        // returns and the capture can end with this block.
        LogCapture capture(0);
        EXPECT_TRUE(Feed(*link, SamplesAndConfig(2)));
        texts = capture.Texts();
    }
    FlushListeners();
    const auto decoded = recorder->DecodedSamples();
    ASSERT_FALSE(decoded.empty());
    // The configuration message left an entry too, so the last one is looked at: all three samples
    // reached the listener.
    EXPECT_EQ(decoded.back(), 3u);
    EXPECT_EQ(recorder->Records().size(), decoded.size());
    // One line for the whole message, though it held three samples and a configuration, and the
    // failure must not show up as a parsing error.
    EXPECT_EQ(countStartingWith(texts, "log writer error: "), 1u) << testing::PrintToString(texts);
    EXPECT_EQ(countStartingWith(texts, "Exception parsing"), 0u);
}

class ReplacedWhileFlowing : public ReceiveLogging, public testing::WithParamInterface<bool> {};

TEST_P(ReplacedWhileFlowing, NoMessageIsLostOrSplit)
{
    const auto link = MakeListened(GetParam());
    TeachConfiguration(*link);
    // The first writer gets number 1 and each later one the next, so a number stands for one
    // stretch between two switches.
    std::atomic<int> made{0};
    link->MakeWritersWith([&](const LogWriterSettings& settings, LogFileType) {
        return std::make_shared<RecordingCSV>(settings, kPort, calls, ++made);
    });
    // The switches go back and forth between two files, so a file is used again after it was
    // closed; appending keeps what it already holds.
    const LogWriterSettings files[] = {Logging(dir.Path() / "a.csv", LOG_FILE_CSV, EXIST_APPEND),
                                       Logging(dir.Path() / "b.csv", LOG_FILE_CSV, EXIST_APPEND)};
    ASSERT_TRUE(link->SetLoggingSettings(files[0]));

    constexpr unsigned kMessages = 300;
    constexpr unsigned kFirstFrame = 2;
    std::atomic<unsigned> fed{0};
    std::thread feeder([&] {
        for (unsigned m = 0; m < kMessages; ++m) {
            Feed(*link, SamplesAndConfig(kFirstFrame + m));
            ++fed;
        }
    });
    unsigned switched = 0;
    // Switches while the feeder runs, with at least five more messages before the next switch: if
    // 7 are fed when one ends, the next waits for 12. The loop ends once all messages are fed.
    for (unsigned next = 5; fed < kMessages;) {
        if (fed >= next) {
            EXPECT_TRUE(link->SetLoggingSettings(files[++switched % 2]));
            next = fed + 5;
        }
        std::this_thread::yield();
    }
    // All messages are fed before logging is switched off, and all queued calls have run before
    // the list is taken; otherwise calls still to come would look like lost messages.
    feeder.join();
    EXPECT_TRUE(link->SetLoggingSettings(Disabled()));
    FlushLogging();

    std::map<std::uint32_t, std::multiset<int>> writersOfFrame;
    for (const WriterCall& call : calls->Take()) {
        if (call.kind == WriterCall::SampleCall) {
            writersOfFrame[call.frame].insert(call.writer);
        }
    }
    // Each message has its own frame number, 2 to 301, so a missing entry is a message whose
    // samples no writer got.
    ASSERT_EQ(writersOfFrame.size(), kMessages);
    for (const auto& [frame, writers] : writersOfFrame) {
        EXPECT_EQ(writers.size(), 3u) << frame;
        // All three samples must carry one writer's number: {4, 4, 4} counts 3 of 3, while {4, 4,
        // 5} counts 2 of 3. The set is never empty, since an entry appears only with its first
        // sample.
        EXPECT_EQ(writers.count(*writers.begin()), writers.size()) << "frame " << frame << " split";
    }
    // At least two switches must have taken place while messages flowed. Each switch makes one
    // writer on top of the first, and switching off makes none.
    EXPECT_GE(made.load(), 3);
    EXPECT_EQ(static_cast<unsigned>(made.load()), switched + 1);
}

INSTANTIATE_TEST_SUITE_P(Threads, ReplacedWhileFlowing, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnTheLoggingThread" : "OnTheReadingThread");
                         });

}  // namespace
}  // namespace tavorin::test
