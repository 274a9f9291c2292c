// Fuzz target for a TEDS node's memory contents: the first byte is the
// length of the application register bytes (up to 15), they follow, and the
// rest is the data memory. The node compiles them and reads its node list;
// the compiled size, the checksum messages and the list must agree with the
// contents, and the transducer made of the node must parse or refuse.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "teds/RemoteOneWireMaster.h"
#include "teds/TEDSException.h"
#include "teds/TEDSInterface.h"
#include "teds/TEDSNode.h"
#include "teds/TEDSTransducer.h"

namespace {

class CountMessages final : public TEDSInterface::Listener {
public:
    void TransducerResult(const std::shared_ptr<const TEDSTransducer>& /*transducer*/) override {}
    void QueryError(const std::string& /*message*/) override { ++count; }
    std::size_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t otpSize = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::vector<std::uint8_t> otp(data + 1, data + 1 + otpSize);
    const std::vector<std::uint8_t> memory(data + 1 + otpSize, data + size);

    RemoteOneWireMaster master;
    TEDSInterface tedsInterface(master);
    const auto messages = std::make_shared<CountMessages>();
    tedsInterface.AddListener(messages);
    const auto node = std::make_shared<TEDSNode>(
        tedsInterface, AbstractOneWireMaster::Device({0x14, 0x00, 0xA0, 0x3C, 0x12, 0x00, 0x00, 0x63}));
    node->OTPMemoryResult(otp);
    node->MemoryResult(memory);
    node->Compile();

    const std::size_t pages = (memory.size() + TEDSNode::kPageSize - 1) / TEDSNode::kPageSize;
    const std::size_t expected = (otp.size() >= 8 ? 8 : 0) + memory.size() - pages;
    if (node->GetCompiled().size() != expected || messages->count != pages) {
        __builtin_trap();
    }
    std::vector<AbstractOneWireMaster::RomId> ids;
    const bool listed = node->ReadNodeList(ids);
    if (listed && (!node->HasNodeList() || ids.size() != node->GetCompiled()[2])) {
        __builtin_trap();
    }
    if (!listed && node->HasNodeList() && node->GetCompiled().size() >= 3 &&
        ids.size() >= node->GetCompiled()[2]) {
        __builtin_trap();
    }

    const auto transducer = TEDSTransducer::Create(node->GetRomId());
    transducer->AddNode(node);
    if (!node->HasTransducer() || transducer->GetData() != node->GetCompiled()) {
        __builtin_trap();
    }
    try {
        transducer->Parse();
        (void)transducer->Print();
    } catch (const TEDSException&) {
    }
    return 0;
}
