// The network adapter, protocol id and gateway of a raw Ethernet link.
#pragma once

#include <cstdint>
#include <string>

#include "data/TextFormFwd.h"

namespace tavorin {

class EthernetSettings {
public:
    // The link's name when the link is Ethernet.
    std::wstring adapterName;
    // As the adapter list writes it; kept as given, the link matches it
    // against that list.
    std::wstring macAddress;
    // 16 bits on the wire; the link decides what a wider value means.
    std::uint32_t protocolID = 0xBABE;
    // 0 accepts the first gateway detected.
    std::uint32_t gatewayID = 0;

    EthernetSettings() = default;
    EthernetSettings(const std::wstring& adapterName, std::uint32_t protocolID);
    // Throws std::runtime_error.
    explicit EthernetSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
