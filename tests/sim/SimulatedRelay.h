// A 1-Wire relay on a fake bus of DS2430A memories, for the relay master's
// tests. It answers every command of an inbound message (writes by nothing)
// and keeps the answers until an outbound message is read. Faults chosen by
// the test hit the next answer to a given command code.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tavorin::test {

struct DS2430AImage {
    std::array<std::uint8_t, 8> rom{};
    std::uint8_t status = 0xFC;
    std::array<std::uint8_t, 8> otp{};
    std::array<std::uint8_t, 32> memory{};

    // Family 0x14, the serial in bytes 1 to 6, a valid CRC; contents that
    // differ per serial.
    static DS2430AImage WithSerial(std::uint8_t serial);
};

class SimulatedRelay {
public:
    using Bytes = std::vector<std::uint8_t>;

    enum class FaultKind {
        Drop,       // the answer is left out
        BadCrc,     // the last data byte is changed
        ShortData,  // the data lacks its last byte
        Status,     // a status answer: the code (86 for a write) and `status`
    };
    struct Fault {
        FaultKind kind;
        std::uint8_t code;
        std::uint8_t status = 0;
    };

    std::uint8_t outboundMax = 64;
    std::uint8_t inboundMax = 64;
    std::string protocol = "abc";
    std::string vendor = "xy";

    // Search order is the order added.
    void AddDevice(const DS2430AImage& image) { devices.push_back(image); }
    void Inject(const Fault& fault) { faults.push_back(fault); }
    // The next `reads` outbound reads find nothing; the answers wait.
    void WithholdOutbound(unsigned reads) { withheld += reads; }

    void Write(const Bytes& inbound);
    Bytes Read();

    const std::vector<Bytes>& Inbound() const { return inbound; }

private:
    void Answer(std::uint8_t code, const Bytes& data, const Bytes& answer);
    Bytes ReadItem(std::uint8_t code) const;
    Bytes Exchange(const Bytes& data) const;
    const DS2430AImage* Selected() const;

    std::vector<DS2430AImage> devices;
    std::deque<Fault> faults;
    unsigned withheld = 0;
    std::vector<Bytes> inbound;
    Bytes pending;
    std::array<std::uint8_t, 8> idRegister{};
    bool idValid = false;
    std::size_t searchPosition = 0;
};

}  // namespace tavorin::test
