// One sample block of a node: which channels it holds, how many bytes a
// sample takes, and the samples themselves, converted through the source's
// transformer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "data/DBF.h"
#include "data/Sample.h"
#include "data/TransformSample.h"
#include "data/config/ConfigChannel.h"

namespace tavorin {

class TavorinSamples {
public:
    TavorinSamples(unsigned sn, unsigned index, unsigned addrID, TransformSample& ts);
    // With what the node's blocks are decoded with, as the caller has it.
    TavorinSamples(unsigned sn, unsigned index, unsigned addrID, const TransformSample::BlockContext& context);
    TavorinSamples(const TavorinSamples&) = delete;
    TavorinSamples& operator=(const TavorinSamples&) = delete;
    ~TavorinSamples();

    // Sizes the block of length bytes starting at its presence field; an
    // invalid block keeps sampleCount 0. The samples are read from data:
    // it stays valid until the last getSample.
    void parse(const unsigned char* data, unsigned length);
    // Appends the channel's nValues values read at data, which holds
    // channel.Size() bytes; values whose bytes lie beyond them read as 0.
    static void parseValues(std::vector<double>& values, const Channel& channel, const unsigned char* data,
                            bool applyFactors);
    // Appends sample k; throws std::runtime_error for k >= sampleCount.
    void getSample(TransformSample& ts, unsigned k, std::vector<Sample>& out);

    unsigned getSampleCount() const { return sampleCount; }
    unsigned getSampleSize() const { return sampleSize; }
    bool isStatusInvalid() const { return statusInvalid; }
    unsigned getSn() const { return sn; }
    std::uint8_t getSlot() const { return slot; }
    unsigned getIndex() const { return index; }

private:
    // One present channel of the layout, in channel order.
    struct Part {
        std::uint32_t number = 0;
        // Null for a legacy channel.
        const Channel* channel = nullptr;
        // Bytes in every sample; for legacy channel 7 the count byte decides.
        std::uint32_t size = 0;
    };

    bool addPart(std::uint32_t number, const unsigned char* data, unsigned length, unsigned presenceBytes);
    void decodeMapped(TransformSample& ts, const Part& part, const unsigned char* p, Sample& sample);
    // The bytes the legacy channel took; false when they pass the sample's end.
    bool decodeLegacy(TransformSample& ts, const Part& part, const unsigned char* p, const unsigned char* end,
                      Sample& sample, std::uint32_t& used);
    const Channel* mappedChannel(std::uint32_t number) const;
    // Adds the part unless the sample would outgrow the block.
    bool grow(const Part& part, unsigned length);
    void logInvalid(const unsigned char* data, unsigned length, unsigned presenceBytes) const;

    // The first sample's bytes, in the caller's buffer.
    const unsigned char* samplesAt = nullptr;
    unsigned addrID;
    DBF dbf;
    bool legacy = false;
    std::shared_ptr<const std::map<std::uint32_t, Channel>> channelMap;
    std::uint32_t sampleSize = 0;
    std::uint32_t sampleCount = 0;
    unsigned sn;
    std::uint8_t slot = 1;
    unsigned index;
    bool statusInvalid = false;
    // Inline up to the channels an IMU node sends: no allocation per block.
    boost::container::small_vector<Part, 8> parts;
    // Reused for every channel of every sample.
    std::vector<double> values;
    TransformSample::RangeFactors rangeFactors;
    std::shared_ptr<UnmappedChannels> unmapped;
};

}  // namespace tavorin
