// The DS2430A 1-Wire EEPROM (family 0x14): 32 bytes of data memory, an
// 8-byte one-time programmable application register and a status register.
#pragma once

#include <cstdint>
#include <memory>

#include "teds/OneWireMemory.h"

// Tracks one operation for each of its three kinds of read; a new request of the same kind takes
// over the field.
class DS2430AMemory : public OneWireMemory {
public:
    static constexpr std::uint8_t kReadStatus = 0x66;
    static constexpr std::uint8_t kReadApplicationRegister = 0xC3;
    static constexpr std::uint8_t kReadMemory = 0xF0;
    // Sent after kReadStatus, in the place where the other two commands carry their start address.
    static constexpr std::uint8_t kValidationByte = 0x00;

    // Each pending read hands its bytes to the memory that made it.
    class MemoryReadOperation : public AbstractOneWireMaster::Operation {
    public:
        // `parameter` is the single byte sent after the command, and `bytesToRead` sets how many
        // bytes Finished receives.
        MemoryReadOperation(DS2430AMemory& owner, std::uint8_t functionCommand, std::uint8_t parameter,
                            std::uint8_t bytesToRead);

    protected:
        DS2430AMemory& memory;
    };
    class StatusOperation final : public MemoryReadOperation {
    public:
        explicit StatusOperation(DS2430AMemory& owner);
        void Finished(const Bytes& data) override;
    };
    class ApplicationRegisterOperation final : public MemoryReadOperation {
    public:
        // The address counts from the start of the register, not of the data memory: the command
        // selects which of the two is read.
        ApplicationRegisterOperation(DS2430AMemory& owner, std::uint8_t address, std::uint8_t length);
        void Finished(const Bytes& data) override;
    };
    class MemoryOperation final : public MemoryReadOperation {
    public:
        MemoryOperation(DS2430AMemory& owner, std::uint8_t address, std::uint8_t length);
        void Finished(const Bytes& data) override;
    };

    using OneWireMemory::OneWireMemory;

    void RetrieveStatus(TransactionPtr transaction) override;
    void RetrieveOTPMemory(TransactionPtr transaction, std::uint8_t address, std::uint8_t length) override;
    void RetrieveMemory(TransactionPtr transaction, std::uint8_t address, std::uint8_t length) override;
    bool HasStatus() const override { return true; }
    std::uint8_t GetOTPSize() const override { return 8; }
    // A read of the whole data memory is address 0 with length 32, covering bytes 0 to 31.
    std::uint8_t GetSize() const override { return 32; }

    // True from the Retrieve call on, even before the transaction is submitted, until the
    // operation's Finished has run.
    bool HoldsStatusOperation() const { return statusOperation != nullptr; }
    bool HoldsApplicationRegisterOperation() const { return applicationRegisterOperation != nullptr; }
    bool HoldsMemoryOperation() const { return memoryOperation != nullptr; }

private:
    // Each is set by its Retrieve method and reset by its operation's Finished, after the listener
    // call.
    std::shared_ptr<StatusOperation> statusOperation;
    std::shared_ptr<ApplicationRegisterOperation> applicationRegisterOperation;
    std::shared_ptr<MemoryOperation> memoryOperation;
};
