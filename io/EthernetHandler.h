// The link to a gateway reached with raw Ethernet frames on a local adapter:
// frames are captured and sent through the packet-capture library, received
// ones are filtered and decoded on a capture thread of the link's own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/PcapWrapper.h"
#include "io/headers/EthernetHeader.h"
#include "io/QDPConnection.h"

namespace tavorin {

class EthernetHandler : public QDPConnection {
public:
    static constexpr int kSnapshotLength = 0x10000;
    // Bounds how long the capture loop takes to notice a break.
    static constexpr int kReadTimeoutMs = 50;
    static constexpr std::size_t kMinimumFrame = 64;

    explicit EthernetHandler(const ConnectionSettings& settings, LinkEnvironment environment = {});
    ~EthernetHandler() override;
    EthernetHandler(const EthernetHandler&) = delete;
    EthernetHandler& operator=(const EthernetHandler&) = delete;

    using QDPConnection::Disconnect;

    void Connect(bool first) override;
    void Disconnect(bool report) override;
    bool UpdateSettings(const ConnectionSettings& settings) override;
    // One captured frame, header included.
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override;
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) override;

    void StartReading(const boost::system::error_code& error);

private:
    struct Capture;

    // Body of the capture thread; holds the link only weakly between reads,
    // so that the link can go while its thread captures.
    static void StartPcapLoop(const std::shared_ptr<Capture>& capture);
    static void PacketHandler(unsigned char* user, const pcap_pkthdr* header, const unsigned char* bytes);
    // The settings' protocol id as it goes on the wire.
    static std::uint32_t wireProtocol(std::uint32_t protocolID) { return protocolID & 0xFFFF; }
    void takeFilterSettings(const ConnectionSettings& settings);

    // Read for every frame; copies of the settings' fields.
    std::atomic<std::uint32_t> protocolID;
    std::atomic<std::uint32_t> gatewayID;
    OneShotTimer startTimer;
    // Tried by HandleIncoming, held for the whole of Disconnect. Recursive:
    // a listener called on the capture thread may stop the link.
    std::recursive_mutex receiveMutex;
    std::shared_ptr<std::thread> captureThread;
    // Guards the handle and the gateway address: a send never uses a
    // handle being closed, and never sees half an address.
    mutable std::mutex sendMutex;
    std::shared_ptr<Capture> capture;
    std::wstring adapterName;
    std::wstring adapterDescription;
    std::wstring adapterMAC;
    EthernetHeader::MACAddress ownMAC{};
    // Never cleared for the life of the link: a reconnect keeps the gateway.
    bool gatewayChosen = false;
    EthernetHeader::MACAddress gatewayMAC{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

}  // namespace tavorin
