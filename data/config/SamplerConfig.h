// The sampling block that every sample-producing generic sensor descriptor
// (and the GNSS and time-of-flight settings) embeds right after its header.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/ConfigChannel.h"

namespace tavorin {

// "Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 12.5 Hz"
// for a sensor or group sampled at globalRate / mod.
std::wstring SamplingSummary(bool enableSampling, bool enableTransmit, bool enableLogging, unsigned short globalRate,
                             std::uint32_t mod);

class SamplerConfig {
public:
    // Bit mask of the sensor instances the descriptor applies to.
    std::uint8_t instanceMask = 0;
    // Channel number of the sensor in the sample stream.
    std::uint8_t samplingChannel = 0xFF;
    // Bits per transmitted value, 1 to 32.
    std::uint8_t wordSize = 16;
    bool enableSampling = true;
    bool enableTransmit = true;
    bool enableLogging = false;
    // The modulus travels in the byte form.
    bool adoptMod = false;
    // The sensor runs at the global sampling rate divided by this; only the
    // low 16 bits travel.
    std::uint32_t mod = 1;

    SamplerConfig() = default;
    // Reads the block at its first byte, of which `length` bytes are there;
    // a block that does not fit logs and throws std::runtime_error.
    SamplerConfig(const unsigned char* data, unsigned length);
    // Reads the block's keys out of the embedding class's text form.
    explicit SamplerConfig(const std::wstring& text);
    virtual ~SamplerConfig() = default;

    // Appends 5 bytes, 7 with the modulus; the embedding class's bits are 0.
    void GetBytes(std::vector<unsigned char>& bytes) const;
    // The block's keys, without a class word.
    std::wstring ToString() const;
    // The block keys' part of the embedding class's TextBounds.
    text::Bounds SamplerTextBounds(std::string& refusal) const;
    std::wstring ToSimpleString(unsigned short globalRate) const;
    static boost::program_options::options_description GetOptionDescription();

    // The channel number and layout of the sensor in the sample stream; the
    // block itself describes none (0xFFFFFFFF, no values).
    virtual std::pair<unsigned, Channel> GetChannel() const;
    // Physical units per raw count.
    virtual double GetRangeFactor() const = 0;
    virtual std::uint32_t GetResolution() const = 0;
    virtual std::uint32_t GetMaxRate() const = 0;

protected:
    // For a payload that begins with the block at `offset` of a descriptor
    // of `length` bytes: the bytes from the block to the descriptor's end,
    // once they are known to hold the block (`modulusSize` bytes longer when
    // its adoptMod bit is set) and `settingsSize` bytes behind it. Checked
    // before any of the block is read; otherwise logs "Payload too small:
    // required=<settingsSize>, offset=<offset>, length=<length>" at level -1
    // and throws std::runtime_error(error).
    static unsigned CheckedPayloadLength(const unsigned char* data, unsigned offset, unsigned length,
                                         unsigned modulusSize, unsigned settingsSize, const char* error);

    SamplerConfig(const SamplerConfig&) = default;
    SamplerConfig& operator=(const SamplerConfig&) = default;

    // Bytes of the block in its byte form.
    unsigned GetSize() const { return adoptMod ? 7 : 5; }
    // Block bytes 2 (low byte) and 3 (high byte) as read, for the embedding
    // class's own bits.
    std::uint16_t FlagBits() const { return static_cast<std::uint16_t>(flagByte_ | secondFlagByte_ << 8); }
    // Puts the bits the block does not interpret back as they were read into
    // the block appended at blockStart: a descriptor passed through unparsed
    // keeps its embedding class's bits.
    void RestoreFreeBits(std::vector<unsigned char>& bytes, std::size_t blockStart) const;

private:
    // The axis descriptors read and write what follows the block there.
    friend class AxisConfig;

    // Block bytes 2, 3 and 4 as read.
    std::uint8_t flagByte_ = 0;
    std::uint8_t secondFlagByte_ = 0;
    std::uint8_t wordSizeByte_ = 0;
};

}  // namespace tavorin
