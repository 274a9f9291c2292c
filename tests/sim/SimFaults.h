// Faults injected on demand, per direction and message kind. Every random
// choice comes from one seeded generator, so a seed replays the same bytes.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace tavorin::sim {

enum class Direction { Send, Receive };

// What a frame carries, as the faults tell them apart.
enum class FrameKind { Any, Data, Config, Command, Service, Transport };

struct FaultSettings {
    // Drop the next n frames.
    unsigned dropNext = 0;
    // Drop every k-th frame (0: never).
    unsigned dropEvery = 0;
    // Flip one payload byte of every k-th frame, so that its check sum fails.
    unsigned corruptEvery = 0;
    unsigned corruptNext = 0;
    // Send the next frame after the one that follows it.
    unsigned swapNext = 0;
    unsigned duplicateNext = 0;
    // Put noiseLength bytes in front of every k-th frame.
    unsigned noiseEvery = 0;
    unsigned noiseLength = 4;
    std::uint8_t noiseLow = 0x40;
    std::uint8_t noiseHigh = 0x7F;
};

class SimFaults {
public:
    explicit SimFaults(std::uint32_t seed = 1) : random_(seed) {}

    void Seed(std::uint32_t seed) { random_.seed(seed); }
    FaultSettings& At(Direction direction, FrameKind kind = FrameKind::Any) { return settings_[{direction, kind}]; }
    // Writes in chunks of 1 to maxChunk bytes (0: whole writes).
    void SetChunking(unsigned maxChunk) { maxChunk_ = maxChunk; }
    // The next n reliable messages are answered "Service Unavailable".
    void SetServiceUnavailable(unsigned next) { serviceUnavailable_ = next; }
    bool TakeServiceUnavailable();
    // Acknowledgements are held until released.
    void SetDelayAcks(bool delay) { delayAcks_ = delay; }
    bool DelayAcks() const { return delayAcks_; }

    // Whether a received frame of the kind is dropped.
    bool DropReceived(FrameKind kind);
    // The writes that carry a frame to send (none when dropped). payloadStart
    // and payloadEnd mark the bytes a corruption may flip.
    std::vector<std::vector<std::uint8_t>> Send(FrameKind kind, std::vector<std::uint8_t> frame,
                                                std::size_t payloadStart, std::size_t payloadEnd);
    // A frame held back by a swap, to be written now (empty when none).
    std::vector<std::vector<std::uint8_t>> TakeHeld();

private:
    // The settings that apply: the kind's own, else those for any kind.
    FaultSettings* Find(Direction direction, FrameKind kind);
    bool Every(unsigned every, unsigned count) const { return every != 0 && count % every == 0; }
    std::vector<std::vector<std::uint8_t>> Chunk(const std::vector<std::uint8_t>& bytes);

    std::map<std::pair<Direction, FrameKind>, FaultSettings> settings_;
    std::map<std::pair<Direction, FrameKind>, unsigned> counts_;
    std::mt19937 random_;
    unsigned maxChunk_ = 0;
    unsigned serviceUnavailable_ = 0;
    bool delayAcks_ = false;
    std::vector<std::uint8_t> held_;
};

}  // namespace tavorin::sim
