// A node's flash log as the simulated node keeps it: one record per data
// frame the node produced from a start frame on, whether or not the frame
// reached the link, read back by ranges of counters through the node's
// logging service. These are the model's own rules, written apart from the
// library's reading of them.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavorin::sim {

// Which frames a node logs and under which counters.
struct FlashLog {
    std::string name = "LOG0001.LOG";
    // Seconds since the epoch, as the node's listing shows it.
    std::uint32_t createTime = 0;
    // Frames before this frame number are not in the log.
    std::uint32_t startFrame = 0;
    // Where the node's counters start: counter = number + offset, wrapping
    // at 32 bits, where the number is the frame number or, while the node's
    // logging record asks for sample numbers, the node's own sample count.
    std::int64_t counterOffset = 0;
    // Frame numbers left out of the log.
    std::set<std::uint32_t> holes;
    // Records framed as data protocol 7 rather than 3.
    bool qdp2 = false;
    // Bytes of records one read answer carries at most (one record more
    // than that goes alone).
    std::size_t answerLimit = 200;
};

// How a node's logging service misbehaves, set by a test.
struct LoggingFaults {
    // A stop request is answered, but logging goes on.
    bool stayLogging = false;
    // Read requests get no answer.
    bool silentReads = false;
    // The results of the next open requests, whatever the file table says.
    std::deque<bool> openResults;
    // Every data answer's first record carries this length instead.
    std::optional<std::uint32_t> badLength;
    // Every read answer is sent twice.
    bool duplicateAnswers = false;
    // Milliseconds every read answer waits.
    std::uint64_t answerDelayMs = 0;
};

struct FlashLogRecord {
    std::uint32_t frame = 0;
    std::uint32_t counter = 0;
    std::vector<std::uint8_t> bytes;
};

// [u32 length, these 9 bytes included][kind 0x00 or 0x80][u32 counter][items], big-endian.
std::vector<std::uint8_t> FlashRecordBytes(bool qdp2, std::uint32_t counter, const std::vector<std::uint8_t>& items);

// The record of a frame in the log, counted by `number` (its frame number or
// the node's sample count at it); none when it is not logged.
std::optional<FlashLogRecord> FlashRecordOf(const FlashLog& log, std::uint32_t frame, std::uint32_t number,
                                            const std::vector<std::uint8_t>& items);

// The answers (status byte, then payload) to one read request over the
// log's records in counter order, pair by pair: a record at the pair's start
// gives data answers up to its end, inclusive; none there but later ones
// gives one status-1 answer with the next counter; nothing later gives
// status 2. Status 1 and 2 leave the rest of the request unserved.
std::vector<std::vector<std::uint8_t>> ReadRangeAnswers(const std::vector<FlashLogRecord>& records,
                                                        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
                                                        std::size_t answerLimit);

}  // namespace tavorin::sim
