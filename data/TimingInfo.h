// Per-node timing that the decoder keeps to turn frame and sample numbers
// into timestamps.
#pragma once

#include <cstdint>

struct TimingInfo {
    // Known once derived from the node's configuration; only then are slots
    // and timestamps computed from frame numbers.
    bool frameTimingKnown = false;
    // Copied into every decoded sample's timestampValid.
    bool timestampsValid = false;
    bool frameOption = true;
    // Advance the frame number by modulo before computing a timestamp.
    bool addFrameOffset = false;
    bool frameNumberV2 = false;
    // Frames per slot cycle.
    std::uint32_t modulo = 1;
    // Divides the lost-sample count derived from the time between samples.
    std::uint32_t divider = 1;
    double frameRate = 2000.0;
    double sampleRate = 200.0;
    std::uint32_t samplesPerFrame = 4;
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
