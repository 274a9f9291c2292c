// A first-in first-out queue of samples. While a client takes from it the
// samples stay whole, in blocks of the size the client takes, so that a
// take hands whole blocks over and a block becomes the client's vector in
// one move. A queue nobody takes from can be packed: only the quantities a
// sample has are stored, back to back in blocks of memory, and its rarer
// parts (IMA, ADC, IO, custom and axis values, the GNSS fix) are moved
// aside whole; packed samples are older than whole ones and unpacked when
// taken. A sample taken out equals, field by field and bit by bit, the one
// put in. Not thread-safe; DataBuffer guards it.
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

    std::size_t size() const { return count_ + wholeCount_; }
    bool empty() const { return size() == 0; }

    void Push(const Sample& sample);
    // Packed, the rarer parts are moved from the sample and the rest copied.
    void Push(Sample&& sample);

    // Splits off the oldest `count` (all when fewer are queued); this queue
    // keeps the rest and its settings. Whole blocks change hands; at most
    // one is split.
    SampleQueue TakeOldest(std::size_t count);
    // Drops all but the oldest `count`.
    void KeepOldest(std::size_t count);
    // Appends every queued sample to `out`, oldest first, and empties the
    // queue. Into an empty `out`, a single whole block is moved, not copied.
    void MoveInto(std::vector<Sample>& out);

    // Whole samples pushed from now on go into blocks of this many (at
    // least one), cut where taking that many at a time will cut.
    void SetBlockSize(std::size_t samples);
    // Packs every sample held and those pushed from now on; false keeps
    // the packed ones packed and pushes whole again.
    void SetPacking(bool packing);
    bool Packing() const { return packing_; }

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

    // The whole block a sample is pushed into.
    std::vector<Sample>& WholeBlock();
    // Places the next block edge a multiple of the block size from the
    // front, where the next takes will end.
    void AlignBlocks();

    // Packed, the oldest samples.
    std::deque<Block> blocks_;
    std::size_t count_ = 0;
    // Whole, after the packed ones.
    std::deque<std::vector<Sample>> whole_;
    std::size_t wholeCount_ = 0;
    std::size_t blockSize_ = kDefaultBlockSize;
    // Samples the last whole block takes before the next one begins.
    std::size_t backRoom_ = 0;
    bool packing_ = false;

    static constexpr std::size_t kDefaultBlockSize = 1024;
};

}  // namespace tavorin
