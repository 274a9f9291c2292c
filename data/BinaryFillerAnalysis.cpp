// The analysis of the recorded log: the frame table, the loss shown while
// reading, the missing frames per node, their ranges and the pieces.
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <boost/thread/thread.hpp>

#include "data/BinaryFiller.h"
#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/Sample.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "calc/orientation/OrientationFilter.h"
#include "data/config/LoggingConfig.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kShortestRecord = 4;
constexpr std::uint32_t kSampleNumberLogging = 5;
// A gap longer than this many of the node's frames is not filled: it could
// only come from a damaged frame number, and would fill the memory.
constexpr std::uint32_t kLongestGap = 1u << 20;
constexpr std::uint32_t kOwnPortRun = 100;
constexpr std::uint32_t kOtherPortRun = 1000;
// A run at the end of the log is fetched only when the node has a frame
// this close after it.
constexpr std::uint32_t kTailReach = 200;
// Damaged spots whose replay is followed, and how far past each.
constexpr std::size_t kFollowedSpans = 64;
constexpr std::uint64_t kResyncReach = std::uint64_t{1} << 20;

fs::path toPath(const std::wstring& name) { return fs::path(utils::wstr2str(name)); }

// The next whole record and where it starts; false at the end, also at a
// damaged end.
bool ReadRecord(BinaryReader& reader, std::vector<std::uint8_t>& record, std::uint64_t& start)
{
    try {
        return reader.ReadWholeRecord(record, start);
    } catch (const std::exception& failure) {
        TAVORIN_LOG(-1, L"FillLoss log ends at " << reader.GetFilePointer() << L": " << failure.what());
        return false;
    }
}

bool mergedLog(const LogWriterSourceInfo& info)
{
    const std::wstring quoted = L"\"filename\"";
    const std::size_t first = info.description.find(quoted);
    return info.versionInfo.find(L"(darv") != std::wstring::npos && first != std::wstring::npos &&
           info.description.find(quoted, first + 1) != std::wstring::npos;
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

struct BinaryFiller::Analysis {
    struct NodeLoss {
        std::uint32_t recvSince = 0;
        std::uint32_t lostSince = 0;
        std::uint64_t totalRecv = 0;
        std::uint64_t totalLost = 0;
        SampleTrail previous;
    };
    using Frames = FrameTable;
    // A recorded frame and where its record starts in the log.
    struct Placed {
        std::uint64_t start = 0;
        FrameKey key;
    };

    explicit Analysis(BinaryFiller& job) : job(job), frames(job.analyzeInfo.frames) {}

    void Take(const std::vector<std::uint8_t>& record, std::uint64_t start);
    // Orders the table across the counter's wrap from the first frame on.
    void SetBase(std::uint32_t firstSn);
    // `sn` is empty for a record without a frame number.
    void Enter(std::uint32_t node, std::optional<std::uint32_t> sn, const std::vector<std::uint8_t>& record);
    // `start` is where the sample record starts in the log.
    void CountSamples(std::uint32_t node, const std::vector<Sample>& samples, std::uint64_t start);
    // Enters the node's lost frames, each to go before the first recorded
    // frame of placed[from, before) that follows it, else at byte
    // `fallback`; a tail's frames the table holds stay as they are.
    void MarkLost(std::uint32_t node, const std::vector<std::uint32_t>& lost, std::size_t from, std::size_t before,
                  std::uint64_t fallback, bool tail);
    // The frames the node lost between two of its frame numbers; none when
    // the gap is not listed, being too long or beyond the job's bound.
    std::optional<std::vector<std::uint32_t>> Gap(std::uint32_t node, std::uint32_t from, std::uint32_t to);
    void AddTail();
    void ShowLoss(int pct);
    void LogUnlisted() const;

    BinaryFiller& job;
    Frames& frames;
    std::map<std::uint32_t, NodeLoss> loss;
    std::map<std::uint32_t, Frames::iterator> latest;
    std::vector<Placed> placed;
    // Per node, the recorded frames up to its latest sample record: its
    // lost frames go after them.
    std::map<std::uint32_t, std::size_t> anchors;
    bool based = false;
    int lastPct = 0;
    std::uint64_t listed = 0;
    // Frames of the gaps left out for the bound.
    std::uint64_t unlisted = 0;
    std::uint64_t unlistedGaps = 0;
};

void BinaryFiller::AnalyzeFile()
{
    std::error_code error;
    if (!fs::exists(toPath(fileName), error)) {
        return;
    }
    if (keepBackup) {
        MakeBackup();
    }
    Report(PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Analyzing file...");
    std::unique_ptr<BinaryReader> reader;
    try {
        reader = std::make_unique<BinaryReader>(fileName, true);
        if (reader->GetFilePointer() == 0 && !reader->IsDamaged()) {
            // Not even the magic: an empty file.
            throw std::runtime_error("No TVLOG file format.");
        }
    } catch (const std::exception& failure) {
        TAVORIN_LOG(0, L"FillLoss cannot read " << fileName << L": " << failure.what());
        Report(PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Error reading file.");
        stopRequested = true;
        reader.reset();
    }
    if (reader && !stopRequested) {
        Analysis analysis(*this);
        std::vector<std::uint8_t> record;
        const std::uint64_t size = reader->GetFileSize();
        // Where the bytes not yet taken by a record begin.
        std::uint64_t framedTo = reader->GetFilePointer();
        std::uint64_t start = 0;
        const auto passOver = [this, &framedTo](std::uint64_t to) {
            if (to > framedTo) {
                // Kept as they are: the merge copies the log's bytes.
                TAVORIN_LOG(-1, L"FillLoss " << fileName << L": the log is damaged at byte " << framedTo << L"; "
                                             << to - framedTo << L" bytes frame no record and stay where they are");
                damagedSpans[framedTo] = to;
            }
        };
        logStart = framedTo;
        while (!stopRequested && ReadRecord(*reader, record, start)) {
            passOver(start);
            framedTo = start + record.size();
            analysis.Take(record, start);
            analysis.ShowLoss(size == 0 ? 100 : static_cast<int>(reader->GetFilePointer() * 100 / size));
            try {
                boost::this_thread::interruption_point();
            } catch (const boost::thread_interrupted&) {
                TAVORIN_LOG(0, L"FillLoss analysis interrupted");
            }
        }
        if (!stopRequested) {
            passOver(size);
        }
        logSize = size;
        if (reader->IsDamaged()) {
            // What the reader could not reach cannot be kept in a new log.
            analysisFailure =
                L"the log is damaged at byte " + std::to_wstring(size) + L"; nothing was filled";
            TAVORIN_LOG(0, L"FillLoss leaves " << fileName << L" untouched: " << analysisFailure);
            Report(PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, analysisFailure);
            stopRequested = true;
        }
        if (!stopRequested) {
            analysis.AddTail();
            analysis.ShowLoss(100);
            // Each is followed from the log's start again: a log with many
            // keeps the later ones' own ends.
            std::size_t followed = 0;
            for (auto& span : damagedSpans) {
                if (followed++ == kFollowedSpans || stopRequested) {
                    break;
                }
                span.second = ReplayResynced(span.first, span.second, reader->GetLengthBytes());
            }
        }
        analysis.LogUnlisted();
    }
    OrientationAlgorithmImpl::remove(fileName, 0);
}

std::uint64_t BinaryFiller::ReplayResynced(std::uint64_t from, std::uint64_t to, unsigned lengthBytes) const
{
    // The replay's records from the damage on, and the whole ones after it.
    try {
        BinaryReader replay(fileName, true);
        BinaryReader whole(fileName, true);
        replay.Seek(from, lengthBytes);
        whole.Seek(to, lengthBytes);
        std::vector<std::uint8_t> record;
        std::uint64_t wholeStart = 0;
        bool more = whole.ReadWholeRecord(record, wholeStart);
        std::uint64_t skipped = 0;
        while (more && replay.ReadSegment(record, true, skipped)) {
            const std::uint64_t start = replay.GetFilePointer() - record.size();
            if (start > to + kResyncReach) {
                break;
            }
            while (more && wholeStart < start) {
                more = whole.ReadWholeRecord(record, wholeStart);
            }
            if (more && wholeStart == start) {
                return start;
            }
        }
    } catch (const std::exception& failure) {
        TAVORIN_LOG(0, L"FillLoss cannot follow the replay of " << fileName << L": " << failure.what());
    }
    // The replay reads no whole record again: what it reads after the
    // damage is its own, whatever lies there.
    return to;
}

std::map<std::uint32_t, SampleLoss> BinaryFiller::CountLoss(const std::wstring& file)
{
    std::map<std::uint32_t, SampleLoss> loss;
    std::unique_ptr<BinaryReader> reader;
    try {
        reader = std::make_unique<BinaryReader>(file, true);
    } catch (const std::exception& failure) {
        TAVORIN_LOG(0, L"FillLoss cannot count the loss of " << file << L": " << failure.what());
        return loss;
    }
    TransformSample decoder(file, CONNECTION_UNKNOWN);
    std::map<std::uint32_t, SampleTrail> trails;
    std::vector<std::uint8_t> record;
    std::uint64_t start = 0;
    // The analysis's framing: bytes that frame no record are passed over
    // as the analysis passed them, never read as records of every node.
    while (ReadRecord(*reader, record, start)) {
        if (record.size() < kShortestRecord) {
            continue;
        }
        try {
            const FlashFile decoded(record, 4, decoder, 0);
            if (decoded.samples->empty() || decoder.getDeviceInfo(decoded.nodeID).IsGateway(true)) {
                continue;
            }
            CountRecordLoss(decoder, decoded.nodeID, *decoded.samples, trails[decoded.nodeID], loss[decoded.nodeID]);
        } catch (const std::exception& failure) {
            TAVORIN_LOG(0, L"FillLoss record not decoded: " << failure.what());
        }
    }
    OrientationAlgorithmImpl::remove(file, 0);
    return loss;
}

void BinaryFiller::MakeBackup() const
{
    const std::wstring extension = L".tvlog";
    std::wstring backup = fileName + L"_BACKUP_";
    if (fileName.size() >= extension.size() &&
        fileName.compare(fileName.size() - extension.size(), extension.size(), extension) == 0) {
        backup = fileName.substr(0, fileName.size() - extension.size()) + L"_BACKUP_" + extension;
    }
    std::error_code error;
    if (fs::exists(toPath(backup), error)) {
        Report(PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Backup-file already exists.");
        return;
    }
    fs::copy_file(toPath(fileName), toPath(backup), fs::copy_options::none, error);
    if (error) {
        TAVORIN_LOG(0, L"FillLoss cannot back up " << fileName << L": " << utils::str2wstr(error.message()));
        // A copy cut by a full disk would pass for the backup. The name was
        // free: what is there now is that copy, unless it was taken meanwhile.
        if (error != std::errc::file_exists) {
            std::error_code ignored;
            fs::remove(toPath(backup), ignored);
        }
    }
    Report(PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, error ? L"Unable to create backup-file." : L"Backup-file created.");
}

void BinaryFiller::Analysis::Take(const std::vector<std::uint8_t>& record, std::uint64_t start)
{
    std::unique_ptr<FlashFile> decoded;
    try {
        decoded = std::make_unique<FlashFile>(record, 4, *job.transformer, 0);
    } catch (const std::exception& failure) {
        // Kept without a frame number, so that the merge does not lose it.
        TAVORIN_LOG(0, L"FillLoss record not decoded: " << failure.what());
        Enter(0, std::nullopt, record);
        return;
    }
    const std::uint32_t node = decoded->nodeID;
    const bool nodeSamples =
        node != 0 && !decoded->samples->empty() && !job.transformer->getDeviceInfo(node).IsGateway(true);
    // A record that names no node is no node's frame: none is asked for it.
    // A node's samples are always of a frame, also of frame 0.
    std::optional<std::uint32_t> sn;
    if (node != 0 && (decoded->sn != 0 || nodeSamples)) {
        sn = decoded->sn;
    }
    if (sn && !based) {
        SetBase(*sn);
    }
    if (sn && job.analyzeInfo.firstSn.count(node) == 0) {
        job.analyzeInfo.flashFirstSn[node] = std::nullopt;
        job.analyzeInfo.firstSn[node] = *sn;
    }
    Enter(node, sn, record);
    if (sn) {
        placed.push_back({start, FrameKey{*sn, node}});
    }
    if (decoded->sourceInfo) {
        job.logCreateDate = decoded->sourceInfo->createDate;
        if (mergedLog(*decoded->sourceInfo)) {
            job.Report(PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"This is a merged tvlog file, this is likely to fail!");
        }
    }
    for (const TavorinConfig& config : *decoded->configs) {
        if (config.HasConfig(CONFIG_LOGGING)) {
            job.requestInfo[node].sampleNumbers = config.GetLoggingConfig().type == kSampleNumberLogging;
        }
    }
    if (decoded->serviceResponse && node != 0) {
        job.requestInfo[node].nodeName = std::to_wstring(job.transformer->getDeviceInfo(node).GetNodeID());
    }
    if (nodeSamples) {
        CountSamples(node, *decoded->samples, start);
    }
}

void BinaryFiller::Analysis::SetBase(std::uint32_t firstSn)
{
    // Frames a little before the first one, from nodes in later slots of
    // its cycle or a late radio retry, still sort before it.
    constexpr std::uint32_t kBehind = 1u << 30;
    Frames rebased(FrameOrder{firstSn - kBehind});
    while (!frames.empty()) {
        rebased.insert(frames.extract(frames.begin()));
    }
    frames.swap(rebased);
    for (auto& entry : latest) {
        entry.second = frames.find(entry.second->first);
    }
    based = true;
}

void BinaryFiller::Analysis::Enter(std::uint32_t node, std::optional<std::uint32_t> sn,
                                   const std::vector<std::uint8_t>& record)
{
    if (!sn && !frames.empty()) {
        // Stays with the latest entry of its node, else of the lowest node.
        auto target = latest.find(node);
        if (target == latest.end()) {
            target = latest.begin();
        }
        append(target != latest.end() ? target->second->second.data : frames.begin()->second.data, record);
        return;
    }
    // The leading records without a frame number share one entry.
    const auto [entry, inserted] = frames.try_emplace(sn ? FrameKey{*sn, node} : FrameKey::Unnumbered());
    SeqNrInfo& frame = entry->second;
    if (!inserted) {
        const std::size_t own = OwnRecordLength(frame.data);
        const bool sameRecord = own == record.size() && std::equal(record.begin(), record.end(), frame.data.begin());
        if (frame.data.empty() && frame.addrID == node) {
            // The lost frame itself, arriving late.
            frame.missing = false;
        }
        // A different record of the node's frame number, after a network
        // restart for example, is kept behind the first one.
        if (!sameRecord) {
            append(frame.data, record);
        }
        TAVORIN_LOG(-1, L"Duplicate frame number: " << entry->first.sn);
        job.Report(PROGRESS_FILL_LOSS_ANALYSIS, node, 0,
                   L"Duplicate frame number: " + std::to_wstring(entry->first.sn));
    } else {
        frame.sn = entry->first.sn;
        frame.data = record;
        frame.addrID = node;
    }
    latest[node] = entry;
}

std::vector<std::uint32_t> BinaryFiller::FramesBetween(std::uint32_t addrID, std::uint32_t from,
                                                       std::uint32_t to) const
{
    const TimingInfo info = transformer->getTimingInfo(addrID);
    std::vector<std::uint32_t> frames;
    const std::int64_t distance = frameDistance(from, to);
    if (info.nSlots == 0 || distance <= 0) {
        return frames;
    }
    // Counted by the distance, so that a range across the wrap ends.
    for (std::int64_t ahead = info.nSlots; ahead < distance; ahead += info.nSlots) {
        const auto frame = static_cast<std::uint32_t>(from + static_cast<std::uint32_t>(ahead));
        std::uint32_t count = 0;
        transformer->getTimestampFromFrameNumber(frame, info, count);
        if (count != 0) {
            frames.push_back(frame);
        }
    }
    return frames;
}

std::optional<std::vector<std::uint32_t>> BinaryFiller::Analysis::Gap(std::uint32_t node, std::uint32_t from,
                                                                       std::uint32_t to)
{
    const std::uint32_t step = job.transformer->getTimingInfo(node).nSlots;
    const std::int64_t distance = frameDistance(from, to);
    if (step != 0 && distance > 0) {
        if (std::uint64_t(distance) / step > kLongestGap) {
            TAVORIN_LOG(-1, L"Gap too long to fill: addrID=" << node << L", from sn=" << from << L" to sn=" << to);
            job.NoteUnrecovered(node, L"a gap too long to fill");
            return std::nullopt;
        }
        // Counted before the frames are listed, so that the bound holds
        // the time as well as the memory.
        const std::uint64_t between = (std::uint64_t(distance) - 1) / step;
        if (listed + between > job.mostListedFrames) {
            TAVORIN_LOG(-1, L"Gap beyond the frames one fill lists: addrID=" << node << L", from sn=" << from
                                                                             << L" to sn=" << to);
            job.NoteUnrecovered(node, L"more lost frames than one fill asks for");
            unlisted += between;
            ++unlistedGaps;
            return std::nullopt;
        }
        listed += between;
    }
    return job.FramesBetween(node, from, to);
}

std::uint32_t BinaryFiller::CountRecordLoss(const TransformSample& decoder, std::uint32_t node,
                                            const std::vector<Sample>& samples, SampleTrail& trail, SampleLoss& loss)
{
    std::uint32_t lostBefore = 0;
    for (const Sample& sample : samples) {
        loss.Count(sample);
        lostBefore += sample.lostSamples;
    }
    const Sample& first = samples.front();
    // The decoder reckons a frame's time from its number, and that time
    // starts over near the counter's wrap: it counts no loss there, and the
    // loss is reckoned from the frames' numbers as the decoder does elsewhere.
    const std::int64_t distance = frameDistance(trail.frame, first.seqNr);
    const bool acrossWrap = distance > 0 && (first.seqNr < trail.frame || first.timestamp < trail.time);
    const TimingInfo info = decoder.getTimingInfo(node);
    if (trail.seen && acrossWrap && lostBefore == 0 && info.nSlots != 0) {
        std::uint64_t made = 0;
        if (std::uint64_t(distance) / info.nSlots > kLongestGap) {
            // Not counted frame by frame: too long to fill all the same.
            made = kLongestGap + trail.samples;
        } else {
            // The frames from the previous record's on hold this many
            // samples, of which that record brought its own.
            for (std::int64_t ahead = 0; ahead < distance; ahead += info.nSlots) {
                std::uint32_t count = 0;
                decoder.getTimestampFromFrameNumber(trail.frame + static_cast<std::uint32_t>(ahead), info, count);
                made += count;
            }
        }
        lostBefore = made > trail.samples ? static_cast<std::uint32_t>(made - trail.samples) : 0;
        loss.lost += lostBefore;
        loss.gaps += lostBefore != 0 ? 1 : 0;
    }
    trail.seen = true;
    trail.frame = first.seqNr;
    trail.time = samples.back().timestamp;
    trail.samples = samples.size();
    return lostBefore;
}

void BinaryFiller::Analysis::CountSamples(std::uint32_t node, const std::vector<Sample>& samples,
                                          std::uint64_t start)
{
    NodeLoss& counts = loss[node];
    counts.recvSince += static_cast<std::uint32_t>(samples.size());
    const Sample& first = samples.front();
    const std::uint32_t step = job.transformer->getTimingInfo(node).nSlots;
    const SampleTrail previous = counts.previous;
    const std::uint32_t lostBefore =
        CountRecordLoss(*job.transformer, node, samples, counts.previous, job.lostAtAnalysis[node]);
    counts.lostSince += lostBefore;
    // The recorded frames before this record: a lost frame goes after the
    // node's previous record and before this one.
    const std::size_t placedBefore =
        !placed.empty() && placed.back().start == start ? placed.size() - 1 : placed.size();
    if (previous.seen && lostBefore != 0) {
        std::optional<std::vector<std::uint32_t>> missing = Gap(node, previous.frame, first.seqNr);
        if (missing && missing->empty()) {
            // No frame is missing: the previous one is asked for again, in
            // case it arrived short; frames that carry fewer samples than
            // the node's rate asks for stay short.
            job.NoteUnrecovered(node, L"lost between frames that follow one another");
            missing = Gap(node, previous.frame - step, first.seqNr);
        }
        if (missing) {
            MarkLost(node, *missing, anchors[node], placedBefore, start, false);
        }
    }
    RequestInfo& info = job.requestInfo[node];
    if (info.slotOffset == 0 && step != 0) {
        info.slotOffset = static_cast<std::uint8_t>(first.seqNr % step);
    }
    anchors[node] = placed.size();
}

void BinaryFiller::Analysis::MarkLost(std::uint32_t node, const std::vector<std::uint32_t>& lost, std::size_t from,
                                      std::size_t before, std::uint64_t fallback, bool tail)
{
    const FrameOrder order = frames.key_comp();
    // The lost frames ascend, and so do their places.
    std::size_t next = from;
    for (const std::uint32_t sn : lost) {
        const FrameKey key{sn, node};
        while (next < before && !order(key, placed[next].key)) {
            ++next;
        }
        const auto inserted = frames.try_emplace(key);
        SeqNrInfo& frame = inserted.first->second;
        if (!inserted.second) {
            if (!tail) {
                frame.missing = true;
                TAVORIN_LOG(-1, L"Packet with missing samples, request again: addrID=" << node << L", sn=" << sn);
            }
            continue;
        }
        frame.sn = sn;
        frame.addrID = node;
        frame.missing = true;
        frame.mergeAt = next < before ? placed[next].start : fallback;
    }
}

void BinaryFiller::Analysis::AddTail()
{
    if (loss.empty()) {
        return;
    }
    const FrameOrder order = frames.key_comp();
    std::uint32_t maxLast = loss.begin()->second.previous.frame;
    for (const auto& node : loss) {
        if (order.Position(node.second.previous.frame) > order.Position(maxLast)) {
            maxLast = node.second.previous.frame;
        }
    }
    for (const auto& node : loss) {
        const auto missing = Gap(node.first, node.second.previous.frame, maxLast);
        if (missing) {
            MarkLost(node.first, *missing, anchors[node.first], placed.size(), job.logSize, true);
        }
    }
}

void BinaryFiller::Analysis::ShowLoss(int pct)
{
    if (pct != lastPct && !loss.empty()) {
        const int pieces = pct - lastPct;
        for (auto& entry : loss) {
            NodeLoss& node = entry.second;
            const double seen = double(node.recvSince) + node.lostSince;
            const double pieceLoss = seen == 0 ? 0 : node.lostSince * 100.0 / seen;
            const int completeness = static_cast<int>(std::floor(100 - pieceLoss / pieces));
            for (int piece = lastPct + 1; piece <= pct; ++piece) {
                job.Report(PROGRESS_FILL_LOSS_ANALYSIS, entry.first, piece, std::to_wstring(completeness));
            }
            node.totalRecv += node.recvSince;
            node.totalLost += node.lostSince;
            node.recvSince = 0;
            node.lostSince = 0;
            const double total = double(node.totalLost) + double(node.totalRecv);
            job.Report(PROGRESS_FILL_LOSS_ANALYSIS, entry.first, 0,
                       TotalLossText(total == 0 ? 0 : node.totalLost * 100.0 / total, node.totalLost != 0));
        }
    }
    lastPct = pct;
}

void BinaryFiller::Analysis::LogUnlisted() const
{
    if (unlistedGaps != 0) {
        TAVORIN_LOG(0, L"FillLoss " << job.fileName << L": more lost frames than one fill asks for ("
                                    << job.mostListedFrames << L"); " << unlisted << L" frames in " << unlistedGaps
                                    << (unlistedGaps == 1 ? L" gap stay" : L" gaps stay") << L" unfilled, "
                                    << listed << L" are asked for");
    }
}

void BinaryFiller::DetermineMissingRanges(bool buildPieces)
{
    const auto& frames = analyzeInfo.frames;
    if (frames.empty()) {
        return;
    }
    std::vector<std::uint32_t> nodes;
    for (const auto& node : analyzeInfo.firstSn) {
        nodes.push_back(node.first);
    }
    const std::size_t count = frames.size();
    std::map<std::uint32_t, std::vector<std::uint32_t>> runs;
    const auto closeRun = [this](std::uint32_t node, std::vector<std::uint32_t>& run, std::uint32_t next) {
        analyzeInfo.missingRanges[node].push_back({run.front(), run.back(), next});
        run.clear();
    };

    int lastPiece = 0;
    std::size_t index = 0;
    for (auto entry = frames.begin(); entry != frames.end(); ++entry, ++index) {
        const SeqNrInfo& frame = entry->second;
        if (!entry->first.numbered) {
            continue;
        }
        const std::uint32_t node = frame.addrID;
        const auto port = analyzeInfo.nodePort.find(node);
        const bool ownPort = (port == analyzeInfo.nodePort.end() ? std::wstring() : port->second) == portName;
        std::vector<std::uint32_t>& run = runs[node];
        if (run.size() > (ownPort ? kOwnPortRun : kOtherPortRun)) {
            closeRun(node, run, frame.sn);
        }
        if (frame.missing && !frame.unavailable) {
            run.push_back(frame.sn);
        } else if (!run.empty()) {
            closeRun(node, run, frame.sn);
        }
        try {
            boost::this_thread::interruption_point();
        } catch (const boost::thread_interrupted&) {
            if (stopRequested) {
                return;
            }
        }
        if (!buildPieces) {
            continue;
        }

        const int piece = static_cast<int>(index * 100 / count + 1);
        if (std::next(entry) == frames.end() || piece > lastPiece) {
            if (lastPiece > 0) {
                PercentageInfo& finished = percentages[lastPiece];
                for (const std::uint32_t each : nodes) {
                    const std::uint32_t counted = finished.frameCount[each];
                    if (counted != 0) {
                        finished.percentage[each] = static_cast<int>(
                            std::floor(100 - finished.missingFrames[each].size() * 100.0 / counted));
                    }
                    Report(PROGRESS_FILL_LOSS_ANALYSIS, each, lastPiece, std::to_wstring(finished.percentage[each]));
                }
            }
            for (int fresh = lastPiece + 1; fresh <= piece; ++fresh) {
                for (const std::uint32_t each : nodes) {
                    Report(PROGRESS_FILL_LOSS_ANALYSIS, each, fresh, L"0");
                }
                PercentageInfo info;
                info.firstSn = info.lastSn = frame.sn;
                info.nodes = nodes;
                for (const std::uint32_t each : nodes) {
                    info.percentage[each] = 100;
                    info.frameCount[each] = 0;
                }
                percentages[fresh] = std::move(info);
            }
            lastPiece = std::max(lastPiece, piece);
        }
        PercentageInfo& current = percentages[piece];
        ++current.frameCount[node];
        current.lastSn = frame.sn;
        if (frame.missing) {
            current.missingFrames[node].insert(frame.sn);
            current.lostFrames[node].insert(frame.sn);
        }
    }

    for (auto& entry : runs) {
        std::vector<std::uint32_t>& run = entry.second;
        if (run.empty()) {
            continue;
        }
        const auto after = FramesBetween(entry.first, run.back(), run.back() + kTailReach);
        if (after.empty()) {
            run.clear();
        } else {
            closeRun(entry.first, run, after.front());
        }
    }
}

}  // namespace tavorin
