/*
 * Builds flash log records byte by byte and turns a request for counter ranges into the answers
 * that serve it. FlashRecordOf decides whether a frame is logged and frames it through
 * FlashRecordBytes. ReadRangeAnswers then searches such records, which must come with rising
 * counters, since it takes the first match and stops at the first counter past the range. Nothing
 * is kept between calls.
 */
#include "sim/SimFlashLog.h"

#include <algorithm>

namespace tavorin::sim {
namespace {

constexpr std::size_t kRecordHeader = 9;
constexpr std::uint8_t kStatusData = 0;
constexpr std::uint8_t kStatusNotThere = 1;
constexpr std::uint8_t kStatusEnd = 2;

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

std::vector<std::uint8_t> FlashRecordBytes(bool qdp2, std::uint32_t counter, const std::vector<std::uint8_t>& items)
{
    std::vector<std::uint8_t> record;
    appendU32(record, static_cast<std::uint32_t>(kRecordHeader + items.size()));
    record.push_back(qdp2 ? 0x80 : 0x00);
    appendU32(record, counter);
    record.insert(record.end(), items.begin(), items.end());
    return record;
}

std::optional<FlashLogRecord> FlashRecordOf(const FlashLog& log, std::uint32_t frame, std::uint32_t number,
                                            const std::vector<std::uint8_t>& items)
{
    if (frame < log.startFrame || log.holes.count(frame) != 0) {
        return std::nullopt;
    }
    // The sum is made in 64 bits and then cut to 32, so it wraps both ways: number 5 with offset
    // -6 gives 0xFFFFFFFF.
    const auto counter = static_cast<std::uint32_t>(number + log.counterOffset);
    return FlashLogRecord{frame, counter, FlashRecordBytes(log.qdp2, counter, items)};
}

std::vector<std::vector<std::uint8_t>> ReadRangeAnswers(const std::vector<FlashLogRecord>& records,
                                                        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
                                                        std::size_t answerLimit)
{
    std::vector<std::vector<std::uint8_t>> answers;
    for (const auto& [start, end] : ranges) {
        const auto at = std::find_if(records.begin(), records.end(),
                                     [start = start](const FlashLogRecord& r) { return r.counter >= start; });
        if (at == records.end()) {
            answers.push_back({kStatusEnd});
            return answers;
        }
        // A start of 10 when the next record is 12 gives the answer 01 00 00 00 0C.
        if (at->counter != start) {
            std::vector<std::uint8_t> answer{kStatusNotThere};
            appendU32(answer, at->counter);
            answers.push_back(answer);
            return answers;
        }
        std::vector<std::uint8_t> answer{kStatusData};
        for (auto record = at; record != records.end() && record->counter <= end; ++record) {
            // The limit leaves out the status byte: at 200, four records of 50 bytes fit and the
            // fifth opens a new answer. An answer holding only its status is not sent off, so an
            // oversized record still goes out alone.
            if (answer.size() > 1 && answer.size() - 1 + record->bytes.size() > answerLimit) {
                answers.push_back(answer);
                answer.assign(1, kStatusData);
            }
            answer.insert(answer.end(), record->bytes.begin(), record->bytes.end());
        }
        answers.push_back(answer);
    }
    return answers;
}

}  // namespace tavorin::sim
