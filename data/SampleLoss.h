// The one rule by which the samples lost in a log are counted, by every
// analysis of a log: a node's samples in the order its decoder delivered
// them, each carrying the samples the decoder found missing right before
// it. The samples of one frame are consecutive samples, never repeats.
#pragma once

#include <cstdint>

#include "data/Sample.h"

namespace tavorin {

struct SampleLoss {
    std::uint64_t received = 0;
    std::uint64_t lost = 0;
    // Runs of lost samples.
    std::uint64_t gaps = 0;

    void Count(const Sample& sample)
    {
        ++received;
        lost += sample.lostSamples;
        gaps += sample.lostSamples != 0 ? 1 : 0;
    }
    // Percent of the node's samples that are missing.
    double Share() const
    {
        const double made = static_cast<double>(received) + static_cast<double>(lost);
        return made == 0 ? 0.0 : static_cast<double>(lost) * 100.0 / made;
    }
};

}  // namespace tavorin
