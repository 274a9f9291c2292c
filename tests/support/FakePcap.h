// The packet-capture library's ten entry points and the interface list,
// scripted: the devices and link-layer addresses a test names, openings that
// fail, frames a capture loop delivers and frames sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tavorin::test {

struct FakeInterface {
    std::string name;
    // One link-layer entry per address; none for a capture device without.
    std::vector<std::vector<std::uint8_t>> addresses;
};

class FakePcap {
public:
    // Installs the entry points as loaded and builds the adapter list.
    explicit FakePcap(std::vector<FakeInterface> interfaces);
    // Forgets the entry points; nothing may capture any longer.
    ~FakePcap();
    FakePcap(const FakePcap&) = delete;
    FakePcap& operator=(const FakePcap&) = delete;

    // The next `count` openings fail with this text.
    void FailOpenings(unsigned count, const std::string& error);
    // The next sends fail with this text.
    void FailSends(const std::string& error);
    void FailListing(const std::string& error);
    // A frame the running capture loop delivers.
    void Deliver(const std::vector<std::uint8_t>& frame);
    // Frames that the next read of the running capture delivers together.
    void DeliverInOneRead(const std::vector<std::vector<std::uint8_t>>& frames);

    std::vector<std::vector<std::uint8_t>> Sent() const;
    unsigned Openings() const;
    // Arguments of the last opening: device, snapshot, promiscuous, timeout.
    std::string OpenedDevice() const;
    std::vector<int> OpenedOptions() const;
    unsigned Closes() const;
    // Waits until that many captures were closed; false after the limit.
    bool WaitForCloses(unsigned count, std::chrono::seconds limit) const;
};

}  // namespace tavorin::test
