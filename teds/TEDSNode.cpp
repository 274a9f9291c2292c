/*
 * Collects one device's status, application register and memory and joins them into data-sheet
 * bytes. Read adds the retrievals to a transaction, the memory listener stores their results here,
 * and Compile builds the bytes that the selector and node-list readers work on. Compile therefore
 * has to follow the end of the transaction; before its first run those readers see no bytes.
 */
#include "teds/TEDSNode.h"

#include <algorithm>

#include "teds/DS2430AMemory.h"
#include "teds/TEDSInterface.h"
#include "teds/TEDSParser.h"
#include "teds/TEDSTransducer.h"

namespace {

// The Basic TEDS held in the application register.
constexpr std::size_t kBasicTedsBytes = 8;
// The 14-bit selector ends inside byte 1, so the count takes byte 2 and the ids start at byte 3.
constexpr std::size_t kNodeListCountAt = 2;
constexpr std::size_t kNodeListIdsAt = 3;

}  // namespace

TEDSNode::TEDSNode(TEDSInterface& owner, const AbstractOneWireMaster::Device& found)
    : interface(owner), device(found), memoryListener(std::make_shared<MemoryListener>(*this))
{
    if (device.id[0] == kDS2430AFamily) {
        memory = std::make_shared<DS2430AMemory>(device, owner.GetMaster(), *memoryListener);
    }
}

void TEDSNode::Read(const std::shared_ptr<AbstractOneWireMaster::Transaction>& transaction)
{
    if (!memory) {
        return;
    }
    memory->RetrieveStatus(transaction);
    if (memory->GetOTPSize() != 0) {
        memory->RetrieveOTPMemory(transaction, 0, memory->GetOTPSize());
    }
    memory->RetrieveMemory(transaction, 0, memory->GetSize());
}

void TEDSNode::Compile()
{
    compiled.clear();
    if (applicationRegister.size() >= kBasicTedsBytes) {
        compiled.assign(applicationRegister.begin(), applicationRegister.begin() + kBasicTedsBytes);
    }
    // The first page's sum takes in the application register bytes too.
    std::size_t summedFrom = 0;
    for (std::size_t page = 0; page < memoryBytes.size(); page += kPageSize) {
        const auto first = memoryBytes.begin() + static_cast<std::ptrdiff_t>(page);
        const auto last = memoryBytes.begin() + static_cast<std::ptrdiff_t>(std::min(page + kPageSize, memoryBytes.size()));
        // A page's first byte is its checksum and stays out of the compiled bytes. With 8 register
        // bytes and one 32-byte page, 31 bytes are copied and compiled holds 39.
        compiled.insert(compiled.end(), first + 1, last);
        unsigned sum = *first;
        for (std::size_t i = summedFrom; i < compiled.size(); ++i) {
            sum += compiled[i];
        }
        summedFrom = compiled.size();
        // A good page sums to 0 modulo 256: data adding up to 0x1F3 needs the checksum 0x0D, for
        // 0x200.
        interface.Error((sum & 0xFF) == 0 ? "Compile: GOOD CHECKSUM" : "Compile: BAD CHECKSUM");
    }
}

void TEDSNode::StatusResult(std::uint8_t status)
{
    if (status == kValidStatus) {
        statusValid = true;
    }
}

void TEDSNode::OTPMemoryResult(const Bytes& data)
{
    applicationRegister = data;
}

void TEDSNode::MemoryResult(const Bytes& data)
{
    memoryBytes = data;
}

std::uint16_t TEDSNode::GetManufacturerSelector() const
{
    TEDSParser parser(compiled);
    std::uint32_t selector = 0;
    // The result can be ignored, as ParseBits always writes the value: without compiled bytes the
    // selector is 0, which is not the node-list selector.
    parser.ParseBits(TEDSTransducer::kManufacturerSelectorBits, selector);
    return static_cast<std::uint16_t>(selector);
}

bool TEDSNode::HasNodeList() const
{
    return GetManufacturerSelector() == kNodeListSelector;
}

bool TEDSNode::ReadNodeList(std::vector<RomId>& ids) const
{
    if (!HasNodeList() || compiled.size() < kNodeListIdsAt) {
        return false;
    }
    const std::size_t count = compiled[kNodeListCountAt];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kNodeListIdsAt + i * sizeof(RomId);
        // The subtraction cannot wrap: the size is at least 3 at first, and each passed test
        // leaves room for the id just read. With 8-byte ids, 19 bytes and a count of 3, the ids at
        // 3 and 11 are appended and the third fails.
        if (compiled.size() - at < sizeof(RomId)) {
            return false;
        }
        RomId id{};
        std::copy_n(compiled.begin() + static_cast<std::ptrdiff_t>(at), id.size(), id.begin());
        ids.push_back(id);
    }
    return true;
}
