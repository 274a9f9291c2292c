/*
 * Serves TEDS command items by checking their header and passing the payload to the relay of the
 * addressed channel. Serve tells the operating mode request from the channel requests, and builds
 * its answers with ReplyTo, which reuses the request's header. A write only feeds the relay; the
 * relay's answer comes back with a later read on the same channel, and one counter over all
 * channels tracks the reads still owed.
 */
#include "sim/TedsRelayChannels.h"

namespace tavorin::test {

namespace {

constexpr std::size_t kServiceHeader = 3;
constexpr std::size_t kChannelHeader = 7;
constexpr std::uint8_t kServiceGroup = 0xC1;
constexpr std::uint8_t kSetOperatingMode = 11;
constexpr std::uint8_t kGccGroup = 0xC7;
constexpr std::uint8_t kChannelDescriptorType = 2;
constexpr std::uint8_t kSingleAxis = 0x0E;
constexpr std::uint8_t kTedsDescriptor = 8;

enum TedsCommand : std::uint8_t { kSetMode = 0, kWrite = 1, kRead = 2 };

using Bytes = TedsRelayChannels::Bytes;

Bytes Result(bool accepted) { return {accepted ? std::uint8_t{1} : std::uint8_t{0}}; }

// The reply item to a request item: the response bit set, the same header
// and sub-header, then the payload.
Bytes ReplyTo(const Bytes& request, std::size_t headerSize, const Bytes& payload)
{
    Bytes item(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(headerSize));
    // Turns 0xC1 into 0xE1 and 0xC7 into 0xE7.
    item[1] = static_cast<std::uint8_t>(item[1] | 0x20);
    item.insert(item.end(), payload.begin(), payload.end());
    // Set last, as the length counts the whole item: a 7-byte header with a one-byte result gives
    // 8.
    item[0] = static_cast<std::uint8_t>(item.size());
    return item;
}

}  // namespace

std::optional<Bytes> TedsRelayChannels::Serve(const Bytes& item)
{
    if (item.size() >= kServiceHeader && item[1] == kServiceGroup && item[2] == kSetOperatingMode) {
        return ReplyTo(item, kServiceHeader, Result(operatingModeResult));
    }
    if (item.size() < kChannelHeader || item[1] != kGccGroup || item[2] != kChannelDescriptorType ||
        item[3] != kSingleAxis || item[5] != kTedsDescriptor) {
        return std::nullopt;
    }
    const unsigned channel = Channel(item[4]);
    switch (item[6]) {
    case kSetMode:
        return ReplyTo(item, kChannelHeader, Result(tedsModeResult));
    case kWrite:
        // A refused write never reaches the relay and so leaves no read due.
        if (writeResult) {
            relays[channel].Write(Bytes(item.begin() + kChannelHeader, item.end()));
            ++readsDue;
        }
        return ReplyTo(item, kChannelHeader, Result(writeResult));
    case kRead:
        // A read without a write before it is still answered; the check keeps the unsigned count
        // from wrapping below zero.
        if (readsDue > 0) {
            --readsDue;
        }
        return ReplyTo(item, kChannelHeader, relays[channel].Read());
    default:
        return std::nullopt;
    }
}

unsigned TedsRelayChannels::Channel(std::uint8_t mask)
{
    unsigned channel = 0;
    // Mask 0x06 gives channel 1. An empty mask stops at 8, which gets a relay of its own in the
    // map.
    while (channel < 8 && (mask & (1u << channel)) == 0) {
        ++channel;
    }
    return channel;
}

}  // namespace tavorin::test
