// The 16-byte header in front of every raw Ethernet frame's payload: an
// Ethernet II header whose type field carries the protocol id, then the
// payload size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavorin {

class EthernetHeader {
public:
    static constexpr unsigned kSize = 16;
    using MACAddress = std::array<std::uint8_t, 6>;

    MACAddress destination{};
    MACAddress source{};
    // 16 bits each.
    std::uint32_t protocolID = 0;
    std::uint32_t payloadSize = 0;

    EthernetHeader(const std::uint8_t* destination, const std::uint8_t* source, unsigned protocolID,
                   unsigned payloadSize);

    // The header at the start of `size` received bytes; none when they are
    // fewer than the header.
    static std::optional<EthernetHeader> read(const std::uint8_t* data, std::size_t size);

    unsigned getSize() const { return kSize; }
    // Appends the header: both addresses, then protocolID and payloadSize
    // big-endian.
    void getBytes(std::vector<std::uint8_t>& out) const;
    // Begins with ", destination=".
    std::wstring toString() const;

    // "00:1A:2B:3C:4D:5E".
    static std::wstring bytesToMAC(const std::uint8_t* mac);

private:
    // Reads kSize bytes.
    explicit EthernetHeader(const std::uint8_t* data);
};

}  // namespace tavorin
