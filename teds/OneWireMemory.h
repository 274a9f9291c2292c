// A 1-Wire memory read through transactions of its bus master, whatever
// its chip.
#pragma once

#include <cstdint>
#include <memory>

#include "teds/AbstractOneWireMaster.h"

// Gives memory chips on the bus one common shape: callers hand in a transaction and a range, and
// results belong to the Listener supplied at construction. The ROM identity is copied into the
// Device base, while master and listener are held by reference only. Copying is barred, so one
// object stays tied to one master and one listener.
class OneWireMemory : public AbstractOneWireMaster::Device {
public:
    using Bytes = AbstractOneWireMaster::Bytes;
    using TransactionPtr = std::shared_ptr<AbstractOneWireMaster::Transaction>;

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void StatusResult(std::uint8_t status) = 0;
        virtual void OTPMemoryResult(const Bytes& data) = 0;
        virtual void MemoryResult(const Bytes& data) = 0;
    };

    OneWireMemory(const AbstractOneWireMaster::Device& rom, AbstractOneWireMaster& owner, Listener& client)
        : Device(rom), master(owner), listener(client)
    {
    }
    virtual ~OneWireMemory() = default;
    OneWireMemory(const OneWireMemory&) = delete;
    OneWireMemory& operator=(const OneWireMemory&) = delete;

    virtual void RetrieveStatus(TransactionPtr transaction) = 0;
    virtual void RetrieveOTPMemory(TransactionPtr transaction, std::uint8_t address, std::uint8_t length) = 0;
    virtual void RetrieveMemory(TransactionPtr transaction, std::uint8_t address, std::uint8_t length) = 0;
    virtual bool HasStatus() const = 0;
    virtual std::uint8_t GetOTPSize() const = 0;
    virtual std::uint8_t GetSize() const = 0;

protected:
    // Not owned: the master and the listener must both outlive this object.
    AbstractOneWireMaster& master;
    Listener& listener;
};
