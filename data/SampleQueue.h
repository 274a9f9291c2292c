// A first-in first-out queue of samples kept in a compact form: only the
// quantities a sample has are stored, back to back in blocks of memory, and
// its rarer parts (IMA, ADC, IO, custom and axis values, the GNSS fix) are
// moved aside whole. A sample taken out equals, field by field and bit by
// bit, the one put in. Not thread-safe; DataBuffer guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "data/Sample.h"

namespace tavorin {

class SampleQueue {
public:
    SampleQueue() = default;
    SampleQueue(SampleQueue&&) = default;
    SampleQueue& operator=(SampleQueue&&) = default;
    SampleQueue(const SampleQueue&) = delete;
    SampleQueue& operator=(const SampleQueue&) = delete;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    void Push(const Sample& sample);
    // The rarer parts are moved from the sample, the rest copied.
    void Push(Sample&& sample);

    // Splits off the oldest `count` (all when fewer are queued); this queue
    // keeps the rest. Whole blocks change hands; at most one is copied.
    SampleQueue TakeOldest(std::size_t count);
    // Drops all but the oldest `count`.
    void KeepOldest(std::size_t count);
    // Appends every queued sample to `out`, oldest first, and empties the
    // queue.
    void MoveInto(std::vector<Sample>& out);

private:
    // The parts most samples lack; a sample with one of them has them all
    // here, moved.
    struct Rare {
        std::vector<double> ima;
        std::map<std::uint32_t, double> adc;
        std::map<std::uint32_t, double> io;
        std::map<std::uint32_t, std::vector<double>> custom;
        std::shared_ptr<GPSsample> gps;
        std::vector<AxisData> axisData;
    };

    struct Block {
        std::vector<std::uint8_t> bytes;
        // Records in [begin, end); their rare parts in rare[firstRare..].
        std::size_t begin = 0;
        std::size_t end = 0;
        std::size_t count = 0;
        std::vector<Rare> rare;
        std::size_t firstRare = 0;
    };

    // Room for a record of `length` bytes at the end of the last block.
    std::uint8_t* Reserve(std::size_t length);
    // Where block's `records`-th record begins, and how many of the records
    // before it have rare parts.
    static std::size_t Skip(const Block& block, std::size_t records, std::size_t& rareCount);

    std::deque<Block> blocks_;
    std::size_t count_ = 0;
};

}  // namespace tavorin
