// A device's firmware loader as the simulated node plays it: it keeps the
// image data it is sent, checks it with its own checksum and answers each
// reprogramming message as the test configured. Written apart from the
// library's reprogramming code, so that a fault there is not mirrored here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tavorin::sim {

// The image checksum a device computes: each byte enters the low 8 bits,
// then eight shifts with the polynomial 0x1021. Starts at 0.
std::uint16_t LoaderChecksum(const std::uint8_t* bytes, std::size_t size);

enum class LoaderMessage : std::uint8_t {
    LockFlash = 1,
    FirmwareData = 2,
    VerifyCRC = 3,
    RunLoader = 4,
    UnlockFlash = 5,
    SetTarget = 6,
    Return = 0x20,
    ReturnCode = 0x21,
};

// One answer of the loader: RETURN with a success byte, or RETURN_CODE with
// a code (success below 2).
struct LoaderReply {
    LoaderMessage type = LoaderMessage::Return;
    std::uint8_t value = 1;
    bool operator==(const LoaderReply& other) const { return type == other.type && value == other.value; }
};

// What the device does about one message.
struct LoaderOutcome {
    // None: the message goes unanswered.
    std::optional<LoaderReply> reply;
    // The device reboots after answering.
    bool reboot = false;
    // A sub-component's loader ran: one further RETURN 1 follows later.
    bool lateReturn = false;
};

// Misbehaviour of one message type, set by a test.
struct LoaderFaults {
    bool silent = false;
    // Refuse the n-th message of the type (counting from 1; 0: never),
    // with RETURN 0 or RETURN_CODE `refuseCode`.
    unsigned refuseNth = 0;
    std::uint8_t refuseCode = 2;
    // Milliseconds the answer waits (sent by the device's Tick).
    std::uint64_t delayMs = 0;
    // The first n messages of the type do their work, but their answers are
    // lost on the line.
    unsigned lostReplies = 0;
};

class SimLoader {
public:
    // Code of a VERIFY_CRC whose checksum does not match.
    static constexpr std::uint8_t ChecksumMismatch = 2;

    SimLoader();

    // The answer given to a message type when it succeeds.
    void SetReply(LoaderMessage type, LoaderReply reply) { replies_[type] = reply; }
    LoaderFaults& Faults(LoaderMessage type) { return faults_[type]; }

    LoaderOutcome Handle(LoaderMessage type, const std::vector<std::uint8_t>& payload);
    // A reboot forgets the lock, the data and the target; the configured
    // replies and faults stay.
    void Restart();

    // The data chunks received since the flash was locked, in order.
    const std::vector<std::vector<std::uint8_t>>& Chunks() const { return chunks_; }
    std::uint8_t Target() const { return target_; }
    bool Locked() const { return locked_; }

private:
    LoaderReply Refusal(LoaderMessage type, std::uint8_t code) const;
    // Handle before the answer's loss.
    LoaderOutcome Serve(LoaderMessage type, const std::vector<std::uint8_t>& payload);

    std::map<LoaderMessage, LoaderReply> replies_;
    std::map<LoaderMessage, LoaderFaults> faults_;
    std::map<LoaderMessage, unsigned> counts_;
    std::vector<std::vector<std::uint8_t>> chunks_;
    std::uint8_t target_ = 0;
    bool locked_ = false;
};

}  // namespace tavorin::sim
