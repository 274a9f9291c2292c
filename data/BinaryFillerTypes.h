// The plain records of a loss-filling job: the frame table built from the
// recorded log, the ranges to fetch, the per-node request state, the pieces
// of the progress display and the receive statistics.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavorin {

class LoggingReadRangeResponse;

// A frame of the log: its frame number, then its node. Frame numbers run
// network-wide only where every node has a slot of its own: nodes that
// sample on their own, or share a slot, number their frames alike.
struct FrameKey {
    std::uint32_t sn = 0;
    std::uint32_t addrID = 0;
    // False only for the log's leading records that have no frame number;
    // frame number 0, past the counter's wrap, is a frame like any other.
    bool numbered = true;

    static FrameKey Unnumbered() { return FrameKey{0, 0, false}; }
    bool operator<(const FrameKey& other) const
    {
        if (numbered != other.numbered) {
            return !numbered;
        }
        return sn != other.sn ? sn < other.sn : addrID < other.addrID;
    }
};

// Frame numbers count on across the 32-bit counter's wrap: the signed
// distance from one to another, for numbers less than 2^31 apart.
inline std::int64_t frameDistance(std::uint32_t from, std::uint32_t to)
{
    return static_cast<std::int32_t>(to - from);
}

// The frames of one recording in order across the counter's wrap: by their
// distance from a base a little before the recording's first frame. The
// leading records without a frame number come first.
struct FrameOrder {
    std::uint32_t base = 0;

    // Of a frame number: 1 for the base, then on across the wrap.
    std::uint64_t Position(std::uint32_t sn) const { return std::uint64_t(std::uint32_t(sn - base)) + 1; }
    std::uint64_t Position(const FrameKey& key) const { return key.numbered ? Position(key.sn) : 0; }
    bool operator()(const FrameKey& a, const FrameKey& b) const
    {
        const std::uint64_t x = Position(a);
        const std::uint64_t y = Position(b);
        return x != y ? x < y : a.addrID < b.addrID;
    }
};

// One frame of one node in the log: a frame it holds, the leading records
// without a frame number (FrameKey::Unnumbered), or a frame it lacks.
struct SeqNrInfo {
    std::uint32_t sn = 0;
    // The frame's own record first, then the records kept with it (frameless
    // records that followed it, other records of the same frame number),
    // each with its length prefix; empty for a frame not yet fetched.
    std::vector<std::uint8_t> data;
    bool missing = false;
    // The node's flash cannot supply it.
    bool unavailable = false;
    std::uint32_t addrID = 0;
    // For a missing frame: the byte of the log before which its fetched
    // copy goes, after the node's frame before it and before any recorded
    // frame after it.
    std::uint64_t mergeAt = 0;
};

using FrameTable = std::map<FrameKey, SeqNrInfo, FrameOrder>;

// A run of one node's missing frames and the node's frame that follows it.
struct RequestRangeData {
    std::uint32_t firstSn = 0;
    std::uint32_t lastSn = 0;
    std::uint32_t nextSn = 0;

    bool operator==(const RequestRangeData& other) const
    {
        return firstSn == other.firstSn && lastSn == other.lastSn && nextSn == other.nextSn;
    }
};

struct FlashInfo {
    std::wstring remoteFile;
    std::wstring port;
    std::uint32_t addrID = 0;
};

// One frame read from a node's flash.
struct RequestRangeResponse {
    std::uint32_t sn = 0;
    std::uint32_t counter = 0;
    std::vector<std::uint8_t> data;
};

struct RequestInfo {
    // The node id in decimal, as the user knows the node.
    std::wstring nodeName;
    FlashInfo flashInfo;
    bool transmitDisabled = false;
    bool wasTransmitting = false;
    // The node's flash counters minus the log's.
    std::int32_t frameOffset = 0;
    std::int32_t counterOffset = 0;
    // The node logs with sample numbers rather than frame numbers.
    bool sampleNumbers = true;
    // The counter of the first record of the node's flash file, once read.
    std::optional<std::uint32_t> firstCounter;
    // The node's frame number modulo its frame step.
    std::uint8_t slotOffset = 0;
    bool openResponded = false;
    bool openResult = false;
    bool closeResponded = false;
    bool closeResult = false;
    // Read answers not yet consumed, oldest first; at most kMaxReadResponses.
    std::deque<std::shared_ptr<const LoggingReadRangeResponse>> readResponses;
    static constexpr std::size_t kMaxReadResponses = 1024;
};

// One hundredth of the log's frames, per node.
struct PercentageInfo {
    std::uint32_t firstSn = 0;
    std::uint32_t lastSn = 0;
    std::vector<std::uint32_t> nodes;
    // Completeness last shown, 100 = complete.
    std::map<std::uint32_t, int> percentage;
    std::map<std::uint32_t, std::uint32_t> frameCount;
    // Missing frames not yet filled.
    std::map<std::uint32_t, std::set<std::uint32_t>> missingFrames;
    // Frames missing at the analysis; never changed afterwards.
    std::map<std::uint32_t, std::set<std::uint32_t>> lostFrames;
};

struct ReceiveStatistics {
    bool finished = false;
    // Records received per second since the epoch.
    std::map<std::int64_t, std::uint32_t> receivedPerSecond;
};

struct AnalyzeInfo {
    // First frame number of the node's flash file, once known; frame 0 is
    // a first frame like any other. Its keys are the log's nodes.
    std::map<std::uint32_t, std::optional<std::uint32_t>> flashFirstSn;
    // The node's first frame number in the log; its keys are the log's nodes.
    std::map<std::uint32_t, std::uint32_t> firstSn;
    std::map<std::uint32_t, std::vector<RequestRangeData>> missingRanges;
    // The port through which the node is reached now.
    std::map<std::uint32_t, std::wstring> nodePort;
    // In the log's order of frame numbers.
    FrameTable frames;
};

enum FillStopType : std::uint32_t {
    FILL_STOP = 0,
    // Library shut-down: waits for the worker, no merge, no registry work.
    FILL_STOP_REMOVE = 1,
    // Only wakes the request threads.
    FILL_STOP_REQUESTS = 2,
};

}  // namespace tavorin
