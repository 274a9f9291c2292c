// One device found on a TEDS bus: its memory contents as last read, and the
// data-sheet bytes compiled from them with a checksum test per page.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "teds/AbstractOneWireMaster.h"
#include "teds/OneWireMemory.h"

class TEDSInterface;
class TEDSTransducer;

class TEDSNode : public std::enable_shared_from_this<TEDSNode> {
public:
    using Bytes = AbstractOneWireMaster::Bytes;
    using RomId = AbstractOneWireMaster::RomId;

    static constexpr std::uint8_t kDS2430AFamily = 0x14;
    // The status byte of a DS2430A whose application register is locked.
    static constexpr std::uint8_t kValidStatus = 0xFC;
    static constexpr std::size_t kPageSize = 32;
    static constexpr std::uint16_t kNodeListSelector = 1;

    class MemoryListener final : public OneWireMemory::Listener {
    public:
        explicit MemoryListener(TEDSNode& owner) : node(owner) {}
        void StatusResult(std::uint8_t status) override { node.StatusResult(status); }
        void OTPMemoryResult(const Bytes& data) override { node.OTPMemoryResult(data); }
        void MemoryResult(const Bytes& data) override { node.MemoryResult(data); }

    private:
        TEDSNode& node;
    };

    // Only a DS2430A gets a memory; other families are never read.
    TEDSNode(TEDSInterface& owner, const AbstractOneWireMaster::Device& device);
    TEDSNode(const TEDSNode&) = delete;
    TEDSNode& operator=(const TEDSNode&) = delete;

    void Read(const std::shared_ptr<AbstractOneWireMaster::Transaction>& transaction);
    // Reports "Compile: GOOD CHECKSUM" or "Compile: BAD CHECKSUM" per page
    // through the interface; the bytes are kept either way.
    void Compile();

    void StatusResult(std::uint8_t status);
    void OTPMemoryResult(const Bytes& data);
    void MemoryResult(const Bytes& data);

    // The first 14 bits of the compiled bytes, or the bits there are.
    std::uint16_t GetManufacturerSelector() const;
    bool HasNodeList() const;
    // Appends the listed ids; false when there is no list or it ends
    // inside an id (the ids before it are appended).
    bool ReadNodeList(std::vector<RomId>& ids) const;

    const RomId& GetRomId() const { return device.id; }
    bool HasMemory() const { return memory != nullptr; }
    bool IsStatusValid() const { return statusValid; }
    const Bytes& GetCompiled() const { return compiled; }
    bool HasTransducer() const { return !transducer.expired(); }
    void SetTransducer(const std::shared_ptr<TEDSTransducer>& owner) { transducer = owner; }

private:
    TEDSInterface& interface;
    std::weak_ptr<TEDSTransducer> transducer;
    AbstractOneWireMaster::Device device;
    std::shared_ptr<MemoryListener> memoryListener;
    std::shared_ptr<OneWireMemory> memory;
    bool statusValid = false;
    Bytes applicationRegister;
    Bytes memoryBytes;
    Bytes compiled;
};
