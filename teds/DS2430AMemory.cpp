/*
 * Turns requests for the chip's status, application register and data memory into 1-Wire read
 * operations and passes the bytes read to the memory's listener. Each Retrieve method keeps its
 * operation in a field and adds it to the caller's transaction, which it leaves to the caller to
 * submit. The operation's Finished reports the data and then clears the field.
 */
#include "teds/DS2430AMemory.h"

// The base copies the device, but `memory` is a reference: the memory must outlive its operations.
DS2430AMemory::MemoryReadOperation::MemoryReadOperation(DS2430AMemory& owner, std::uint8_t functionCommand,
                                                        std::uint8_t parameter, std::uint8_t bytesToRead)
    : Operation(owner, functionCommand, Bytes{parameter}, bytesToRead), memory(owner)
{
}

DS2430AMemory::StatusOperation::StatusOperation(DS2430AMemory& owner)
    : MemoryReadOperation(owner, kReadStatus, kValidationByte, 1)
{
}

// Clearing the field may release this operation: it is the last step.
void DS2430AMemory::StatusOperation::Finished(const Bytes& data)
{
    // Without a byte there is no status to report, yet the field is still cleared.
    if (!data.empty()) {
        memory.listener.StatusResult(data[0]);
    }
    memory.statusOperation.reset();
}

DS2430AMemory::ApplicationRegisterOperation::ApplicationRegisterOperation(DS2430AMemory& owner,
                                                                          std::uint8_t address,
                                                                          std::uint8_t length)
    : MemoryReadOperation(owner, kReadApplicationRegister, address, length)
{
}

void DS2430AMemory::ApplicationRegisterOperation::Finished(const Bytes& data)
{
    memory.listener.OTPMemoryResult(data);
    memory.applicationRegisterOperation.reset();
}

DS2430AMemory::MemoryOperation::MemoryOperation(DS2430AMemory& owner, std::uint8_t address, std::uint8_t length)
    : MemoryReadOperation(owner, kReadMemory, address, length)
{
}

void DS2430AMemory::MemoryOperation::Finished(const Bytes& data)
{
    memory.listener.MemoryResult(data);
    memory.memoryOperation.reset();
}

void DS2430AMemory::RetrieveStatus(TransactionPtr transaction)
{
    // Replacing the field does not destroy an earlier operation that a transaction still holds.
    statusOperation = std::make_shared<StatusOperation>(*this);
    transaction->AddOperation(statusOperation);
}

void DS2430AMemory::RetrieveOTPMemory(TransactionPtr transaction, std::uint8_t address, std::uint8_t length)
{
    applicationRegisterOperation = std::make_shared<ApplicationRegisterOperation>(*this, address, length);
    transaction->AddOperation(applicationRegisterOperation);
}

void DS2430AMemory::RetrieveMemory(TransactionPtr transaction, std::uint8_t address, std::uint8_t length)
{
    // Shared on purpose: the transaction keeps the operation for the exchange, the field shows
    // that it is pending.
    memoryOperation = std::make_shared<MemoryOperation>(*this, address, length);
    transaction->AddOperation(memoryOperation);
}
