// Fuzz target for the relay master's reading of outbound messages. The
// input is a sequence of messages, each a length byte and that many bytes
// (fewer at the end). They are handed in turn to three masters: one waiting
// for its configuration, one for a search and one for a transaction.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "teds/DS2430AMemory.h"
#include "teds/RemoteOneWireMaster.h"

namespace {

using Bytes = AbstractOneWireMaster::Bytes;

// Fed right after Enable to the masters that are to start beyond the configuration wait.
const Bytes kConfigAnswer{0x84, 0x00, 0x05, 0x01, 0x40, 0x06, 0x01, 0x40, 0x07, 0x04,
                          0x61, 0x62, 0x63, 0x00, 0x08, 0x03, 0x78, 0x79, 0x00};
// Bytes 6 to 13 are the same eight that the Device in the third block is built from, so the two
// have to change together.
const Bytes kSearchAnswer{0x80, 0x00, 0x81, 0x00, 0x00, 0x08, 0x14, 0x00, 0xA0, 0x3C,
                          0x12, 0x00, 0x00, 0x63, 0x80, 0x00, 0x81, 0x01, 0x00, 0x00};

struct Quiet : AbstractOneWireMaster::Listener, AbstractOneWireMaster::DiscoveryListener,
               AbstractOneWireMaster::Transaction::Listener, OneWireMemory::Listener {
    void Ready() const override {}
    void Error(const std::string&) const override {}
    void Result(const std::vector<AbstractOneWireMaster::Device>&) const override {}
    void DiscoveryError(const std::string&) const override {}
    void Finished() const override {}
    void StatusResult(std::uint8_t) override {}
    void OTPMemoryResult(const Bytes&) override {}
    void MemoryResult(const Bytes&) override {}
};

// Splits the input: 02 AA BB 05 CC gives {AA BB} and {CC}, and a length byte of 0 gives an empty
// message. Each round consumes at least the length byte, so the loop ends.
std::vector<Bytes> Messages(const std::uint8_t* data, std::size_t size)
{
    std::vector<Bytes> messages;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = data[at++];
        // at is never beyond size here, so size - at cannot wrap, and the cut keeps the copy
        // inside the input.
        const std::size_t taken = length < size - at ? length : size - at;
        messages.emplace_back(data + at, data + at + taken);
        at += taken;
    }
    return messages;
}

void Feed(RemoteOneWireMaster& master, const std::vector<Bytes>& messages)
{
    for (const auto& message : messages) {
        master.ReceiveOutbound(message);
    }
    // Comes last so that the timeout runs in whatever state the messages left the master.
    master.ReplyTimedOut();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto messages = Messages(data, size);
    // Declared outside the blocks, so it outlives the masters and the memory, which is given a
    // plain reference to it.
    const auto quiet = std::make_shared<Quiet>();
    {
        RemoteOneWireMaster configuring;
        configuring.AddListener(quiet);
        configuring.Enable(true);
        Feed(configuring, messages);
    }
    {
        RemoteOneWireMaster searching;
        searching.AddListener(quiet);
        searching.Enable(true);
        searching.ReceiveOutbound(kConfigAnswer);
        // The search is started before the fuzzed messages, so they arrive as its possible
        // answers.
        searching.Discover(quiet);
        Feed(searching, messages);
    }
    {
        RemoteOneWireMaster reading;
        reading.Enable(true);
        reading.ReceiveOutbound(kConfigAnswer);
        reading.Discover(quiet);
        // Answers the search just started, before the first transaction is created.
        reading.ReceiveOutbound(kSearchAnswer);
        const AbstractOneWireMaster::Device device({0x14, 0x00, 0xA0, 0x3C, 0x12, 0x00, 0x00, 0x63});
        DS2430AMemory memory(device, reading, *quiet);
        // Both transactions are submitted before any fuzzed message is fed, so the second is
        // handed in while the first has had no reply. Each asks for the status, then the whole OTP
        // area and the whole memory from offset 0.
        for (int round = 0; round < 2; ++round) {
            const auto transaction = reading.CreateTransaction(*quiet);
            memory.RetrieveStatus(transaction);
            memory.RetrieveOTPMemory(transaction, 0, memory.GetOTPSize());
            memory.RetrieveMemory(transaction, 0, memory.GetSize());
            transaction->Submit();
        }
        Feed(reading, messages);
    }
    return 0;
}
