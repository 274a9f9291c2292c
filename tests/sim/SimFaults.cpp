/*
 * Decides, frame by frame, what the simulated line does to traffic. Send turns one outgoing frame
 * into the writes that carry it, applying drop, corruption, noise, duplication and swap in that
 * order before cutting the bytes into chunks. DropReceived only drops. Both change the stored
 * settings and counters, so the order of calls decides which frame a fault hits.
 */
#include "sim/SimFaults.h"

#include <algorithm>

namespace tavorin::sim {

FaultSettings* SimFaults::Find(Direction direction, FrameKind kind)
{
    // An entry for the exact kind hides the Any entry completely, even with every field at 0; the
    // two are never merged.
    auto own = settings_.find({direction, kind});
    if (own != settings_.end()) {
        return &own->second;
    }
    auto any = settings_.find({direction, FrameKind::Any});
    return any == settings_.end() ? nullptr : &any->second;
}

bool SimFaults::TakeServiceUnavailable()
{
    if (serviceUnavailable_ == 0) {
        return false;
    }
    --serviceUnavailable_;
    return true;
}

bool SimFaults::DropReceived(FrameKind kind)
{
    FaultSettings* faults = Find(Direction::Receive, kind);
    if (faults == nullptr) {
        return false;
    }
    // Counted per actual kind, also when the Any settings apply: with dropEvery 3, the third frame
    // of each kind goes, not every third overall.
    const unsigned count = ++counts_[{Direction::Receive, kind}];
    if (faults->dropNext > 0) {
        --faults->dropNext;
        return true;
    }
    return Every(faults->dropEvery, count);
}

std::vector<std::vector<std::uint8_t>> SimFaults::Chunk(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::vector<std::uint8_t>> writes;
    if (maxChunk_ == 0) {
        writes.push_back(bytes);
        return writes;
    }
    std::uniform_int_distribution<unsigned> size(1, maxChunk_);
    for (std::size_t at = 0; at < bytes.size();) {
        // The last chunk is cut to what remains: 10 bytes with draws 4, 5 and 3 give writes of 4,
        // 5 and 1.
        const std::size_t take = std::min<std::size_t>(size(random_), bytes.size() - at);
        writes.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
    }
    return writes;
}

std::vector<std::vector<std::uint8_t>> SimFaults::TakeHeld()
{
    if (held_.empty()) {
        return {};
    }
    auto writes = Chunk(held_);
    held_.clear();
    return writes;
}

std::vector<std::vector<std::uint8_t>> SimFaults::Send(FrameKind kind, std::vector<std::uint8_t> frame,
                                                       std::size_t payloadStart, std::size_t payloadEnd)
{
    FaultSettings* faults = Find(Direction::Send, kind);
    if (faults == nullptr) {
        auto writes = Chunk(frame);
        auto held = TakeHeld();
        writes.insert(writes.end(), held.begin(), held.end());
        return writes;
    }
    const unsigned count = ++counts_[{Direction::Send, kind}];
    if (faults->dropNext > 0) {
        --faults->dropNext;
        // A dropped frame still releases the one held by a swap.
        return TakeHeld();
    }
    if (Every(faults->dropEvery, count)) {
        return TakeHeld();
    }
    const bool corrupt = faults->corruptNext > 0 || Every(faults->corruptEvery, count);
    if (faults->corruptNext > 0) {
        --faults->corruptNext;
    }
    // An empty payload range leaves the frame intact, though corruptNext is already used up.
    if (corrupt && payloadEnd > payloadStart) {
        std::uniform_int_distribution<std::size_t> at(payloadStart, payloadEnd - 1);
        frame[at(random_)] ^= 0x01;
    }
    std::vector<std::uint8_t> bytes;
    if (Every(faults->noiseEvery, count)) {
        std::uniform_int_distribution<unsigned> noise(faults->noiseLow, faults->noiseHigh);
        for (unsigned k = 0; k < faults->noiseLength; ++k) {
            bytes.push_back(static_cast<std::uint8_t>(noise(random_)));
        }
    }
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    if (faults->duplicateNext > 0) {
        --faults->duplicateNext;
        // The copy repeats any flipped byte but not the noise.
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    // One frame is held at a time. With swapNext 2, frames A B C D leave as B A D C.
    if (faults->swapNext > 0 && held_.empty()) {
        --faults->swapNext;
        held_ = std::move(bytes);
        return {};
    }
    auto writes = Chunk(bytes);
    auto held = TakeHeld();
    writes.insert(writes.end(), held.begin(), held.end());
    return writes;
}

}  // namespace tavorin::sim
