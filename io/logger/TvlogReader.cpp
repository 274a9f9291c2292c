/*
 * Replays a binary log record by record, either on the read timer or when getSamples asks. On the
 * timer, AsyncRead arms one wait, OnTick takes readMutex and has ReadTick deliver records until
 * the tick's quota is met, then the next wait is armed. Both ways parse through ReadRecord and end
 * in Stop, which sets finished so that no further tick is armed. readMutex keeps ticks and
 * getSamples apart.
 */
#include "io/logger/TvlogReader.h"

#include <algorithm>
#include <stdexcept>

#include <boost/system/error_code.hpp>

#include "data/BinaryReader.h"
#include "data/DataBuffer.h"
#include "data/FlashFile.h"
#include "data/Strings.h"
#include "dll/DebugLog.h"

namespace tavorin {

namespace {

// Samples a tick may deliver beyond its quota before the next wait gets
// longer, in milliseconds of replay.
constexpr std::uint64_t kBacklogSpanMs = 10;
// Room reserved up front per node in a synchronous read, however many
// samples are asked for.
constexpr unsigned kMostReserved = 65536;

std::wstring textOf(const boost::system::error_code& error) { return utils::str2wstr(error.message()); }

bool carriesData(const FlashFile& record)
{
    return !record.samples->empty() || !record.configs->empty() || !record.commands->empty();
}

}  // namespace

TvlogReader::TvlogReader(const LogReaderSettings& settings, const ReplayEnvironment& environment)
    : LogReader(settings, environment), lastNodeId(settings.validateSettings.nodeID)
{
    TAVORIN_LOG(1, L"Reading samples from file " << logfile);
    if (logfile.empty()) {
        throw std::runtime_error("Log filename is empty");
    }
    binaryReader = std::make_shared<BinaryReader>(logfile, validateSettings.validateHeader);
    inputDamage = binaryReader->DamageText();
}

TvlogReader::~TvlogReader()
{
    InterruptAsyncRead();
    const std::lock_guard<std::mutex> lock(readMutex);
    Stop(true);
}

bool TvlogReader::AsyncRead()
{
    // Takes no lock, because OnTick calls it with readMutex held and a std::mutex cannot be taken
    // twice by one thread.
    if (!autoRead || finished) {
        return false;
    }
    std::chrono::milliseconds extra(0);
    // The limit is the number of samples due in kBacklogSpanMs: with 50 samples per 5 ms tick it
    // is 50 * 10 / 5 = 100, so a backlog of 101 asks for 10 ms more and starts again from 0.
    if (timerIntervalMs != 0 &&
        backlog > static_cast<std::int64_t>(std::uint64_t{samplesPerTick} * kBacklogSpanMs / timerIntervalMs)) {
        backlog = 0;
        extra = std::chrono::milliseconds(kBacklogSpanMs);
    }
    const std::chrono::milliseconds delay = NextTickDelay(std::chrono::milliseconds(timerIntervalMs), extra);
    // A completion already on its way when the replay goes finds it gone.
    readTimer.Wait(delay, [weak = weak_from_this()](const boost::system::error_code& error) {
        if (error) {
            TAVORIN_LOG(1, L"Aborted, " << textOf(error));
            return;
        }
        if (const auto self = weak.lock()) {
            static_cast<TvlogReader&>(*self).OnTick(error);
        }
    });
    return true;
}

void TvlogReader::OnTick(const boost::system::error_code& error)
{
    const std::lock_guard<std::mutex> lock(readMutex);
    // A wait that completed while another thread held readMutex can get here after Stop.
    if (finished) {
        TAVORIN_LOG(0, L"Stopped, error=" << textOf(error));
        return;
    }
    try {
        if (!ReadTick()) {
            return;
        }
    } catch (const std::exception& failure) {
        TAVORIN_LOG(0, L"read error=" << failure.what());
        Stop(false);
        return;
    }
    // Cleared after the tick, so that an interrupt set during it does not carry over into the
    // pauses of the next.
    interruptRead.Clear();
    AsyncRead();
}

bool TvlogReader::ReadTick()
{
    std::uint64_t count = 0;
    do {
        const auto record = ReadRecord();
        if (!record) {
            TAVORIN_LOG(0, L"End of file");
            Stop(false);
            return false;
        }
        // Node 0 and source information count towards the quota but are
        // not delivered.
        count += record->samples->size();
        if (record->nodeID != 0 && (!record->sourceInfo || carriesData(*record))) {
            // Only the record that passes the quota has a positive surplus: with 100 samples per
            // tick and records of 60, the second makes count 120 and surplus 20. If the interval
            // in milliseconds is below the quota, a pause would round down to 0 ms, so the 20 go
            // to the backlog for AsyncRead. Otherwise Deliver pauses, for example 4 ms each at 5
            // samples per 20 ms.
            std::int64_t surplus = static_cast<std::int64_t>(count) - samplesPerTick;
            if (timerIntervalMs < samplesPerTick && surplus > 0) {
                backlog += static_cast<std::int32_t>(surplus);
                surplus = 0;
            }
            Deliver(*record, surplus);
        }
    } while (count < samplesPerTick);

    const std::uint64_t size = binaryReader->GetFileSize();
    const auto percent =
        static_cast<std::uint32_t>(size == 0 ? 100 : binaryReader->GetFilePointer() * 100 / size);
    if (percent != progress) {
        progress = percent;
        ProgressUpdate(percent);
    }
    return true;
}

std::unique_ptr<FlashFile> TvlogReader::ReadRecord()
{
    std::uint64_t skipped = 0;
    if (!binaryReader || !binaryReader->ReadSegment(segment, false, skipped)) {
        return nullptr;
    }
    // The parser is given the node of the record before. Deliver depends on the update below,
    // since it passes the samples on under lastNodeId.
    auto record = std::make_unique<FlashFile>(segment, 0, *transformer, lastNodeId);
    if (record->sourceInfo) {
        const std::lock_guard<std::mutex> lock(sourceInfoMutex);
        sourceInfo = *record->sourceInfo;
    }
    lastNodeId = record->nodeID;
    return record;
}

void TvlogReader::Deliver(const FlashFile& record, std::int64_t surplus)
{
    const std::wstring source = SourceName();
    const std::vector<Sample>& samples = *record.samples;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // No pause comes before the first sample, so a record of n samples pauses at most n - 1
        // times.
        if (i > 0 && surplus > 0) {
            PauseBetweenSamples();
            --surplus;
        }
        DataBuffer::Receive(source, lastNodeId, samples[i]);
    }
    if (record.serviceResponse) {
        ServiceUpdate(lastNodeId, record.serviceResponse);
    }
    Received(lastNodeId, record.configs, record.commands, record.samples);
}

void TvlogReader::PauseBetweenSamples()
{
    PauseInTick(std::chrono::milliseconds(timerIntervalMs / samplesPerTick), interruptRead);
}

LogReader::SamplesByNode TvlogReader::getSamples(unsigned int count)
{
    if (autoRead) {
        throw std::runtime_error("TvlogReader::getSamples file is already read asynchronously");
    }
    // A tick armed before a pause may still be on its way.
    const std::lock_guard<std::mutex> lock(readMutex);
    SamplesByNode result;
    std::uint64_t total = 0;
    // Whole records are taken, so the result can exceed count: records of 60 samples give 120 for
    // a count of 100. Samples of node 0 do not count here, unlike in ReadTick.
    while (total < count) {
        std::unique_ptr<FlashFile> record;
        try {
            record = ReadRecord();
        } catch (const std::exception& failure) {
            // As on the timer: a damaged record is the end of the file, and
            // what this call read so far still goes to the caller.
            TAVORIN_LOG(0, L"read error=" << failure.what());
            Stop(false);
            return result;
        }
        if (!record) {
            TAVORIN_LOG(0, L"End of file");
            Stop(false);
            return result;
        }
        if (record->nodeID != 0) {
            std::vector<Sample>& node = result[record->nodeID];
            if (node.capacity() < count) {
                node.reserve(std::min(count, kMostReserved));
            }
            total += record->samples->size();
            node.insert(node.end(), record->samples->begin(), record->samples->end());
        }
        const std::uint64_t size = binaryReader->GetFileSize();
        progress = static_cast<std::uint32_t>(size == 0 ? 100 : binaryReader->GetFilePointer() * 100 / size);
    }
    return result;
}

LogWriterSourceInfo TvlogReader::GetSourceInfo()
{
    const std::lock_guard<std::mutex> lock(sourceInfoMutex);
    return sourceInfo;
}

void TvlogReader::Stop(bool releaseTransformer)
{
    progress = 100;
    readTimer.Cancel();
    // An existing reader also marks that the end is not announced yet, so a second Stop sends no
    // updates. Once it is gone, ReadRecord returns before it would use the transformer.
    if (binaryReader) {
        TAVORIN_LOG(0, L"Stopping TvlogReader " << logfile);
        binaryReader.reset();
        ProgressUpdate(100);
        StatusUpdate(false, L"stopped");
    }
    if (releaseTransformer) {
        transformer.reset();
    }
    finished = true;
}

}  // namespace tavorin
