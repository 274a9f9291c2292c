// Per-node timing that the decoder keeps to turn frame and sample numbers
// into timestamps.
#pragma once

#include <cstdint>

struct TimingInfo {
    // Frame numbers are placed on the 60 MHz tick clock; otherwise the plain
    // slot rule times a frame from the start of its cycle.
    bool useTickTiming = false;
    // Every input was known when derived: only then is the value cached, and
    // it is copied into every decoded sample's timestamp flag.
    bool valid = false;
    // The node transmits empty sample slots.
    bool zeroPackets = true;
    // Advance the frame number by one radio cycle before computing a timestamp.
    bool addFrameOffset = false;
    bool useV2Timing = false;
    // Slots per radio cycle: the step between a node's frame numbers.
    std::uint32_t nSlots = 1;
    // The node's lowest sampling modulo, at least 1.
    std::uint32_t modulo = 1;
    double frameRate = 2000.0;
    double sampleRate = 200.0;
    // Samples expected per frame.
    std::uint32_t frameSize = 4;
    // In ticks of 1/60,000,000 s.
    double tickOffset = 0.0;
    // Seconds added to every timestamp.
    double timeOffset = 0.0;
};

struct TimingSettings {
    TimingInfo info;
    // Time of the first sample of the current frame, seconds.
    double baseTime = 0.0;
    std::uint32_t samplesInFrame = 0;

    TimingSettings() = default;
    TimingSettings(const TimingInfo& info, double baseTime, unsigned samplesInFrame)
        : info(info), baseTime(baseTime), samplesInFrame(samplesInFrame)
    {
    }
};
