/*
 * Merges several binary logs into one output ordered by frame number, with one worker thread per
 * job. The constructor sets up the writer and starts the thread; StartMerge then picks the time
 * base, opens the inputs afresh and passes over them, collecting records in a map keyed by frame
 * number. The low end of that map is written now and then, the rest at the end. The static
 * functions and the worker meet in a registry guarded by ms_mergerMutex, and its reference keeps a
 * running job alive, as the thread holds only a bare pointer. A job is ended through m_stop or
 * m_writeFailed, which the loops poll.
 */
#include "data/BinaryMerge.h"

#include <algorithm>
#include <utility>

#include <boost/thread/thread.hpp>

#include "data/BinaryReader.h"
#include "data/DeviceInfo.h"
#include "data/FlashFile.h"
#include "data/Threads.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "io/logger/TvlogWriter.h"

namespace tavorin {

std::map<std::wstring, std::shared_ptr<BinaryMerge>> BinaryMerge::ms_binaryMergers;
std::mutex BinaryMerge::ms_mergerMutex;
// Held by RemoveAll for its whole run, joins included. The worker only tries it, as waiting for it
// would deadlock with the join. Where both mutexes are taken, this one comes first.
std::mutex BinaryMerge::ms_destructMutex;

namespace {

// Counted in passes over the inputs, not in records.
constexpr std::uint32_t kFlushEvery = 1000;
// Length, type byte and sample number in front of a node-data record's items.
constexpr std::size_t kNodeDataHead = 9;

// Records of these types get a new head with the merged number; the others are stored byte for
// byte.
bool isNodeData(std::uint32_t fileType) { return fileType == 0 || fileType == 1 || fileType == 5; }

void reportMerge(const std::wstring& name, int percentage, const std::wstring& text)
{
    ConnectionHandler::ProgressUpdate(name, 0, PROGRESS_MERGE, percentage, text);
}

// The lowest frame counter of the inputs taken; an input still at 0 pulls it
// back to 0 and the next input's counter is taken.
template <class Take>
std::uint32_t lowestCounter(const std::vector<MergeInfo>& inputs, Take take)
{
    // 0 stands for "nothing taken yet", so counters 300, 0, 500 give 500, and the result is 0 when
    // no input is taken or the last one taken is still at 0.
    std::uint32_t lowest = 0;
    for (const MergeInfo& input : inputs) {
        if (!take(input)) {
            continue;
        }
        if (lowest == 0 || input.frameCounter < lowest) {
            lowest = input.frameCounter;
        }
    }
    return lowest;
}

}  // namespace

// The state of one merge. It lives on the worker's stack and no other thread touches it, so it
// needs no lock.
struct BinaryMerge::Run {
    // An index into inputs when 0 or more. It was found on an earlier list from OpenInputs, so
    // both lists must hold the same files in the same order.
    int referenceIndex = -2;
    std::vector<MergeInfo> inputs;
    Pending pending;
    std::uint32_t passCount = 0;
    std::uint64_t totalSize = 0;
    // Keeps an unchanged percentage from being reported again, and is the figure shown with a
    // failed close.
    int lastPercentage = 0;
    std::vector<std::uint8_t> segment;
    std::vector<std::uint8_t> output;
};

// The reader is told to demand the file's magic and throws without it. A file of size 0 does not
// throw and stays in the list as an input with nothing to read.
MergeInfo::MergeInfo(const std::wstring& file)
    : inputFile(file),
      reader(std::make_shared<BinaryReader>(file, true)),
      transform(std::make_shared<TransformSample>(file, CONNECTION_UNKNOWN))
{
}

// Declaring the destructor leaves the struct without an implicit move: a copied MergeInfo shares
// its reader, and so its file position, with the source.
MergeInfo::~MergeInfo() = default;

bool BinaryMerge::StartMergeFiles(const LogWriterSettings& settings, const std::vector<std::wstring>& files,
                                  std::wstring& activeFileName)
{
    const std::wstring& name = settings.fileSettings.logfile;
    if (files.empty() || name.empty() || settings.fileSettings.GetLogFileTypeUsed() != LOG_FILE_TVLOG) {
        return false;
    }
    // Held across the check, the construction and the registration, so two callers cannot start
    // jobs under one name.
    const std::lock_guard<std::mutex> lock(ms_mergerMutex);
    if (ms_binaryMergers.count(name) != 0) {
        return false;
    }
    // Registered before the lock is released, so a job ending at once
    // still finds its entry.
    const auto job = std::make_shared<BinaryMerge>(settings, files);
    ms_binaryMergers[name] = job;
    activeFileName = job->m_activeFileName;
    return true;
}

void BinaryMerge::StopMergeFiles(const std::wstring& name)
{
    std::shared_ptr<BinaryMerge> job;
    {
        const std::lock_guard<std::mutex> lock(ms_mergerMutex);
        const auto found = ms_binaryMergers.find(name);
        if (found == ms_binaryMergers.end()) {
            return;
        }
        // The reference is moved out before the erase, so the job outlives its registry entry
        // until the join below is over.
        job = std::move(found->second);
        job->m_stop = true;
        ms_binaryMergers.erase(found);
    }
    // Joined outside the registry lock: the job takes that lock to remove
    // itself when it completes.
    job->StopMerge(true);
}

bool BinaryMerge::IsMergeActive(const std::wstring& name)
{
    const std::lock_guard<std::mutex> lock(ms_mergerMutex);
    return ms_binaryMergers.count(name) != 0;
}

void BinaryMerge::RemoveAll()
{
    const std::lock_guard<std::mutex> teardown(ms_destructMutex);
    std::map<std::wstring, std::shared_ptr<BinaryMerge>> jobs;
    {
        const std::lock_guard<std::mutex> lock(ms_mergerMutex);
        // All flags are set before the first join, so the jobs wind down side by side instead of
        // one after another.
        for (auto& entry : ms_binaryMergers) {
            entry.second->m_stop = true;
        }
        jobs.swap(ms_binaryMergers);
    }
    for (auto& entry : jobs) {
        entry.second->StopMerge(true);
    }
}

// Source information in the inputs is wanted only if the settings bring neither a creation date
// nor a description.
BinaryMerge::BinaryMerge(const LogWriterSettings& settings, const std::vector<std::wstring>& files)
    : m_name(settings.fileSettings.logfile),
      m_files(files),
      m_takeSourceInfo(settings.sourceInfo.createDate == 0 && settings.sourceInfo.description.empty())
{
    m_writer = std::make_shared<TvlogWriter>(settings, std::wstring(), 0, FlashFileItem(), DeviceInfo(0ul),
                                             !m_takeSourceInfo);
    // The handler only sets an atomic flag, which the reading and writing loops look at before
    // their next step.
    m_writer->SetFailureHandler([this](const std::wstring&) { m_writeFailed = true; });
    m_writer->SetInitialized();
    m_activeFileName = m_writer->GetActiveFileName(0);
    // Started after the writer and the active name are set, since the worker uses the writer. A
    // job that ends at once cannot be destroyed under the constructor: RemoveSelf needs the
    // registry lock, which StartMergeFiles holds until the job is registered.
    m_thread = std::make_shared<boost::thread>([this] { StartMerge(); });
    utils::setThreadName(static_cast<unsigned long>(m_thread->native_handle()), L"Merge");
}

BinaryMerge::~BinaryMerge()
{
    // A dropped handle must never end the process: detach it explicitly.
    if (m_thread && m_thread->joinable()) {
        m_thread->detach();
    }
}

void BinaryMerge::StopMerge(bool join)
{
    TAVORIN_LOG(1, L"Stopping merge");
    if (!m_thread) {
        return;
    }
    // Set before the interrupt, because StartMerge swallows the interruption and then tells an
    // aborted merge from a finished one by this flag alone.
    m_stop = true;
    if (utils::useInterrupts()) {
        TAVORIN_LOG(0, L"Trying to interrupt thread");
        m_thread->interrupt();
    }
    // A thread cannot join itself, so a call made on the worker falls through to the detach.
    if (join && m_thread->joinable() && m_thread->get_id() != boost::this_thread::get_id()) {
        m_thread->join();
    }
    TAVORIN_LOG(0, L"Thread destruction");
    if (m_thread->joinable()) {
        m_thread->detach();
    }
    // With the handle gone, a second call returns at the top.
    m_thread.reset();
}

// Each call gives fresh readers standing at the first record. Skipped files shift the later
// positions, so an index refers to this list and not to m_files.
std::vector<MergeInfo> BinaryMerge::OpenInputs() const
{
    std::vector<MergeInfo> inputs;
    inputs.reserve(m_files.size());
    for (const std::wstring& file : m_files) {
        try {
            inputs.emplace_back(file);
        } catch (const std::exception&) {
            // Not an own binary log: left out.
        }
    }
    return inputs;
}

// Reads each input up to its first record with samples and notes whether its nodes count samples
// or frames. One sample-counting and one frame-counting input give the latter's index; two
// frame-counting ones beside it give -1, as neither can be preferred; with no sample-counting
// input there is nothing to convert and the result is -2.
int BinaryMerge::GetFileWithFrameCounterIndex()
{
    if (m_files.empty()) {
        return -2;
    }
    std::vector<MergeInfo> inputs = OpenInputs();
    int sampleCountInputs = 0;
    int frameCounterInputs = 0;
    int framePosition = -1;
    std::vector<std::uint8_t> segment;
    try {
        for (std::size_t i = 0; i < inputs.size() && !m_stop; ++i) {
            MergeInfo& input = inputs[i];
            bool countsSamples = false;
            bool classified = false;
            std::uint64_t skipped = 0;
            // Only this input is given up on an error. boost::thread_interrupted is not a
            // std::exception, so an interruption passes through to the outer handler.
            try {
                while (!m_stop && input.reader->ReadSegment(segment, true, skipped) && segment.size() >= 4) {
                    const FlashFile record(segment, 4, *input.transform, input.lastNode);
                    if (record.nodeID != 0) {
                        input.lastNode = record.nodeID;
                        countsSamples = countsSamples || input.transform->getUseSampleCount(record.nodeID);
                    }
                    if (!record.samples->empty()) {
                        classified = true;
                        break;
                    }
                    boost::this_thread::interruption_point();
                }
            } catch (const std::exception& error) {
                TAVORIN_LOG(0, L"merge input \"" << input.inputFile << L"\" ends: " << error.what());
            }
            if (classified && !countsSamples) {
                ++frameCounterInputs;
                // Overwritten by each further frame-counting input, which does no harm: it is used
                // only when there was exactly one.
                framePosition = static_cast<int>(i);
            } else if (countsSamples) {
                ++sampleCountInputs;
            }
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(0, L"Thread interrupt, aborting merge");
    }
    if (sampleCountInputs == 0) {
        return -2;
    }
    return frameCounterInputs == 1 ? framePosition : -1;
}

void BinaryMerge::StartMerge()
{
    Run run;
    std::wstring failure;
    bool inputDamaged = false;
    try {
        run.referenceIndex = GetFileWithFrameCounterIndex();
        run.inputs = OpenInputs();
        for (const MergeInfo& input : run.inputs) {
            run.totalSize += input.reader->GetFileSize();
            // Only the first damaged input is named in the report.
            if (input.reader->IsDamaged() && failure.empty()) {
                failure = input.reader->DamageText() + L" (" + input.inputFile + L")";
            }
        }
        inputDamaged = !failure.empty();
        if (inputDamaged) {
            // A merge of a damaged input would pass for the whole recording.
            TAVORIN_LOG(0, L"merge stopped: " << failure);
            reportMerge(m_name, 0, failure);
            run.inputs.clear();
        } else {
            reportMerge(m_name, 0, L"Merging...");
        }
        if (!m_stop && failure.empty()) {
            RunPasses(run);
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(0, L"Thread interrupt, aborting merge");
    }
    if (!m_stop && failure.empty() && !m_writeFailed) {
        reportMerge(m_name, 100, L"Finalizing merge...");
    }
    // Also reached after an interruption. With the stop flag set it writes nothing and just
    // empties the map.
    WritePending(run);
    int percentage = 100;
    if (m_writer && failure.empty()) {
        // A cut merge would open like a shorter recording: the job is given
        // up, its failure said as an error.
        failure = m_writer->CloseOrDiscard();
        if (!failure.empty()) {
            // The text must start with "Error": "disk full" becomes "Error: disk full", while a
            // text that has the prefix is left as it is.
            if (failure.rfind(L"Error", 0) != 0) {
                failure = L"Error: " + failure;
            }
            percentage = run.lastPercentage;
            reportMerge(m_name, percentage, failure);
        }
    }
    // Writer and readers are let go before the name leaves the registry, so a new job under the
    // same name does not meet this one's open files.
    m_writer.reset();
    run.inputs.clear();

    // Name and text are copied to locals because RemoveSelf may destroy the job, and the last
    // report still needs them.
    const std::wstring name = m_name;
    const std::wstring text = !m_stop && failure.empty() ? L"Finished." : L"Aborted.";
    // When stopped, the entry is taken out by the stopping thread, which holds its own reference
    // while it joins.
    if (!m_stop) {
        RemoveSelf();
        // The job object may be gone from here on.
    }
    reportMerge(name, percentage, text);
}

void BinaryMerge::RemoveSelf()
{
    std::unique_lock<std::mutex> teardown(ms_destructMutex, std::try_to_lock);
    if (!teardown.owns_lock()) {
        // The teardown holds it and removes the entry itself.
        return;
    }
    std::shared_ptr<BinaryMerge> self;
    {
        const std::lock_guard<std::mutex> lock(ms_mergerMutex);
        const auto found = ms_binaryMergers.find(m_name);
        // The pointer is compared as well as the name: after a stop, another job may already be
        // registered under it.
        if (found != ms_binaryMergers.end() && found->second.get() == this) {
            self = std::move(found->second);
            ms_binaryMergers.erase(found);
        }
    }
    // Both locks are free before the job is destroyed, so its destructor runs without blocking the
    // registry or a teardown.
    teardown.unlock();
    // Destroyed here, on this thread, when the registry held the last
    // reference; its destructor detaches the handle.
    self.reset();
}

// Each pass gives every input one turn, then flushes if due and reports progress. With no inputs,
// the first check already counts as all finished and nothing is read.
void BinaryMerge::RunPasses(Run& run)
{
    for (;;) {
        ++run.passCount;
        bool allFinished = true;
        for (const MergeInfo& input : run.inputs) {
            allFinished = allFinished && input.finished;
        }
        if (allFinished) {
            return;
        }
        for (MergeInfo& input : run.inputs) {
            if (m_stop || m_writeFailed) {
                break;
            }
            VisitInput(run, input);
        }
        if (run.passCount % kFlushEvery == 0 && !run.pending.empty()) {
            Flush(run);
        }
        std::uint64_t read = 0;
        for (const MergeInfo& input : run.inputs) {
            read += input.reader->GetFilePointer();
        }
        // Progress is the bytes read over all inputs: 300 of 1200 give 25. The product is formed
        // in 64 bits, and a total of 0 is kept from dividing.
        const int percentage = run.totalSize == 0 ? 0 : static_cast<int>(read * 100 / run.totalSize);
        if (percentage != run.lastPercentage) {
            reportMerge(m_name, percentage, L"Merging...");
        }
        boost::this_thread::interruption_point();
        run.lastPercentage = percentage;
        // Checked again here because a write may have failed in the flush above.
        if (m_stop || m_writeFailed) {
            return;
        }
    }
}

// One input's turn. It reads on while no other unfinished input is behind it, and ends after a
// record with samples. With inputs at 120 and 100, the first returns at once and the second reads.
// This keeps the inputs close together in time, so the map of pending records stays small.
void BinaryMerge::VisitInput(Run& run, MergeInfo& input)
{
    while (!input.finished && !m_stop && !m_writeFailed) {
        const std::uint32_t lowest =
            lowestCounter(run.inputs, [](const MergeInfo& other) { return !other.finished; });
        if (lowest < input.frameCounter) {
            return;
        }
        std::unique_ptr<FlashFile> record;
        try {
            std::uint64_t skipped = 0;
            if (!input.reader->ReadSegment(run.segment, true, skipped)) {
                // A finished input no longer counts for the lowest counter, so it cannot hold the
                // others back.
                input.finished = true;
                return;
            }
            if (run.segment.size() < 4) {
                return;
            }
            record = std::make_unique<FlashFile>(run.segment, 4, *input.transform, input.lastNode);
        } catch (const std::exception& error) {
            // Uncaught, it would end the process from the worker thread.
            TAVORIN_LOG(0, L"merge input \"" << input.inputFile << L"\" ends: " << error.what());
            input.finished = true;
            return;
        }
        if (!UpdateCounter(run, input, *record)) {
            boost::this_thread::interruption_point();
            return;
        }
        // Across all inputs only the first source information is kept, and only if the settings
        // brought none. The others are skipped without ending the turn.
        if (record->sourceInfo) {
            if (!m_takeSourceInfo) {
                boost::this_thread::interruption_point();
                continue;
            }
            m_takeSourceInfo = false;
        }
        std::uint32_t key = input.frameCounter;
        // An input's first record with configurations goes under key 0, which sorts in front of
        // all frame numbers. Later ones stay at the frame where they were read.
        if (!record->configs->empty() && !input.configSeen) {
            input.configSeen = true;
            key = 0;
        }
        const bool carriesSamples = !record->samples->empty();
        if (!isNodeData(record->fileType)) {
            Store(run, key, run.segment, record->nodeID);
        } else if (run.segment.size() < kNodeDataHead) {
            TAVORIN_LOG(0, L"merge input \"" << input.inputFile << L"\": node-data record of "
                                             << run.segment.size() << L" bytes dropped");
        } else {
            // The old head is cut off and a new one built with the key, since the number in the
            // input may be a sample count. A record of 30 bytes leaves 21 bytes of items.
            const std::vector<std::uint8_t> items(run.segment.begin() + kNodeDataHead, run.segment.end());
            // The rewritten record speaks for the input's node.
            Store(run, key,
                  ConnectionHandler::CreateFlashDumpStr(input.lastNode, key, input.transform->isRouted(input.lastNode),
                                                        record->protocol, items),
                  input.lastNode);
        }
        boost::this_thread::interruption_point();
        // Records without samples do not end the turn, so configurations and messages are read
        // through up to the next data.
        if (carriesSamples) {
            return;
        }
    }
}

// Moves the input's counter to the record's number, converting a sample count to a frame number
// where the inputs need a common time base. A number of 0 leaves the counter alone, so the record
// sorts with its predecessor. On false, neither the counter nor the last node has changed.
bool BinaryMerge::UpdateCounter(Run& run, MergeInfo& input, const FlashFile& record) const
{
    const unsigned node = record.nodeID;
    std::uint32_t number = record.sn;
    if (node == 0) {
        if (number != 0) {
            input.frameCounter = number;
        }
        return true;
    }
    if (number == 0) {
        input.lastNode = node;
        return true;
    }
    if (run.referenceIndex != -2 && input.transform->getUseSampleCount(node)) {
        // Without a single frame-counting input, each input serves as its own reference.
        const bool ownReference =
            run.referenceIndex < 0 || static_cast<std::size_t>(run.referenceIndex) >= run.inputs.size();
        MergeInfo& reference = ownReference ? input : run.inputs[static_cast<std::size_t>(run.referenceIndex)];
        const TimingInfo referenceTiming = reference.transform->getTimingInfo(node);
        std::uint8_t phase = 0;
        if (!reference.transform->getUseSampleCount(node) && referenceTiming.nSlots != 0) {
            // The slot in which the reference last heard this node: a last number of 1037 with 8
            // slots gives phase 5. It stays 0 if the reference counts samples for the node too,
            // and a slot count of 0 is kept from dividing.
            phase = static_cast<std::uint8_t>(reference.transform->getLastSn(node) % referenceTiming.nSlots);
        }
        if (referenceTiming.valid) {
            // Before the input has any counter, a record without samples may be placed by the
            // input's own timing. Anything else without valid reference timing is dropped, as its
            // frame number would be a guess.
            number = input.transform->sampleCountToFrameNumber(number, phase, referenceTiming);
        } else if (input.frameCounter == 0 && record.samples->empty()) {
            number = input.transform->sampleCountToFrameNumber(number, phase, input.transform->getTimingInfo(node));
        } else {
            TAVORIN_LOG(-2, L"InvalidSN for addrID=" << node);
            return false;
        }
    }
    if (number != 0) {
        input.frameCounter = number;
    }
    input.lastNode = node;
    return true;
}

// Under key 0, or when each input converts with its own timing, records are appended and none is
// dropped. Otherwise a frame number holds one record per node.
void BinaryMerge::Store(Run& run, std::uint32_t key, std::vector<std::uint8_t> record, unsigned node) const
{
    std::vector<NodeRecord>& entry = run.pending[key];
    if (key == 0 || run.referenceIndex == -1) {
        entry.push_back({node, std::move(record)});
        return;
    }
    // One record per frame number and node: different nodes count the same
    // frame numbers, and each node's records must all stay. Kept in node
    // order, so the output does not depend on how the passes interleave.
    const auto held = std::lower_bound(entry.begin(), entry.end(), node,
                                       [](const NodeRecord& other, unsigned wanted) { return other.node < wanted; });
    // With nodes 3 and 7 held, node 5 goes in front of 7.
    if (held == entry.end() || held->node != node) {
        entry.insert(held, {node, std::move(record)});
    } else if (run.referenceIndex >= 0 && record.size() > held->bytes.size()) {
        TAVORIN_LOG(-2, L"Replace data with addrID=" << node);
        held->bytes = std::move(record);
    }
}

void BinaryMerge::WriteEntry(const std::vector<NodeRecord>& entry, std::vector<std::uint8_t>& buffer) const
{
    // One write per frame number, as the records of a frame belong together.
    buffer.clear();
    for (const NodeRecord& held : entry) {
        buffer.insert(buffer.end(), held.bytes.begin(), held.bytes.end());
    }
    m_writer->WriteToFile(buffer, LogWriter::AppendOffset);
}

void BinaryMerge::Flush(Run& run) const
{
    // Entries strictly below the bound are written. With inputs at 480 and 510, everything up to
    // 479 goes out, while 480 stays because the first input may still add to it. A bound of 0
    // writes nothing.
    const std::uint32_t bound = lowestCounter(
        run.inputs, [](const MergeInfo& input) { return !input.finished && input.configSeen; });
    while (!run.pending.empty() && run.pending.begin()->first < bound && !m_writeFailed) {
        WriteEntry(run.pending.begin()->second, run.output);
        run.pending.erase(run.pending.begin());
    }
}

// Writes what the flushes left, in key order. After a stop or a failed write the remaining entries
// are discarded.
void BinaryMerge::WritePending(Run& run)
{
    for (const auto& entry : run.pending) {
        if (m_stop || m_writeFailed) {
            break;
        }
        WriteEntry(entry.second, run.output);
    }
    run.pending.clear();
}

}  // namespace tavorin
