/*
 * Keeps the state of a 1-Wire bus and reports devices and errors to listeners, while the concrete
 * master supplies Search and Enable. Discover resets the search fields, then starts a pass or
 * enables the bus first, in which case Process starts the pass later. SearchFinished gathers one
 * device per pass until searchDone ends the discovery. A transaction stays in the master's list
 * from Submit until its Finished or Error.
 */
#include "teds/AbstractOneWireMaster.h"

#include <cstdio>
#include <utility>

std::uint8_t AbstractOneWireMaster::Device::crc8(const std::uint8_t* bytes, std::uint8_t length)
{
    std::uint8_t crc = 0;
    for (unsigned i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Works from the lowest bit up. The byte 0x01 becomes 0x8C, 0x46, 0x23, 0x9D, 0xC2,
            // 0x61, 0xBC and at last 0x5E, so the CRC over 0x01 0x5E is 0.
            crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
        }
    }
    return crc;
}

std::string AbstractOneWireMaster::Device::ToString(const RomId& rom)
{
    std::string text = "[";
    for (std::size_t i = 0; i < rom.size(); ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(rom[i]));
        text += (i == 0 ? "" : " ");
        text += digits;
    }
    return text + "]";
}

AbstractOneWireMaster::Operation::Operation(const Device& target, std::uint8_t functionCommand,
                                            Bytes commandParameters, std::uint8_t bytesToRead)
    : device(target), command(functionCommand), parameters(std::move(commandParameters)), readLength(bytesToRead)
{
}

std::shared_ptr<AbstractOneWireMaster::Transaction> AbstractOneWireMaster::Transaction::Create(
    AbstractOneWireMaster& owner, const Listener& client)
{
    return std::make_shared<Transaction>(owner, client);
}

// Both are kept as references: the master and the listener must outlive the transaction.
AbstractOneWireMaster::Transaction::Transaction(AbstractOneWireMaster& owner, const Listener& client)
    : master(owner), listener(client)
{
}

void AbstractOneWireMaster::Transaction::Finished()
{
    // The master's list may hold the last reference.
    const auto self = shared_from_this();
    // The listener is called first, while PendingTransactions() still counts this transaction.
    listener.Finished();
    LeaveMaster();
}

void AbstractOneWireMaster::Transaction::Error(const std::string& message)
{
    const auto self = shared_from_this();
    listener.Error(message);
    LeaveMaster();
}

bool AbstractOneWireMaster::Transaction::AddOperation(std::shared_ptr<Operation> operation)
{
    // A plain pointer, since the list below owns the operation and a shared one would form a
    // cycle.
    operation->transaction = this;
    operations.push_back(std::move(operation));
    return true;
}

void AbstractOneWireMaster::Transaction::Submit()
{
    // Listed before Process runs, so that an override finds it there.
    master.transactions.push_back(shared_from_this());
    master.Process();
}

void AbstractOneWireMaster::Transaction::LeaveMaster()
{
    master.transactions.remove_if([this](const auto& entry) { return entry.get() == this; });
}

void AbstractOneWireMaster::Process()
{
    if (state == kEnabling) {
        // Set before the calls, so that a listener calling Discover from Ready() starts its search
        // at once.
        state = kReady;
        // By index: a listener may add listeners while it is called.
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            const auto listener = listeners[i];
            listener->Ready();
        }
        if (state != kReady) {
            return;
        }
    }
    // Starts a discovery that was requested while the bus was disabled or enabling.
    if (state == kReady && discovery) {
        state = kSearching;
        Search();
    }
}

void AbstractOneWireMaster::SearchError(const std::string& message)
{
    if (!discovery) {
        return;
    }
    const auto running = discovery;
    for (std::size_t i = 0; i < running->listeners.size(); ++i) {
        const auto listener = running->listeners[i];
        listener->DiscoveryError(message);
    }
}

void AbstractOneWireMaster::SearchFinished(bool more)
{
    if (!discovery) {
        return;
    }
    if (!searchDone) {
        discovery->devices.push_back(searchRom);
        // With `more` set, the next device comes from the same exchange, so no new pass is started
        // yet.
        if (!more) {
            Search();
        }
        return;
    }
    const auto finished = discovery;
    // The discovery is still set during these calls: a listener added by Discover now joins this
    // list and gets the same devices without a new search.
    for (std::size_t i = 0; i < finished->listeners.size(); ++i) {
        const auto listener = finished->listeners[i];
        listener->Result(finished->devices);
    }
    if (discovery == finished) {
        discovery.reset();
        state = kReady;
    }
}

void AbstractOneWireMaster::Discover(std::shared_ptr<DiscoveryListener> listener)
{
    if (discovery) {
        discovery->listeners.push_back(std::move(listener));
        return;
    }
    // All search fields and the discovery are set before Enable or Search, which may use them at
    // once.
    searchCommand = 0xF0;
    searchRom = Device();
    searchState = {};
    searchRestart = true;
    searchDone = false;
    discovery = std::make_shared<Discovery>();
    discovery->listeners.push_back(std::move(listener));
    if (state == kDisabled) {
        Enable(true);
    } else if (state == kReady) {
        state = kSearching;
        Search();
    }
}

std::shared_ptr<AbstractOneWireMaster::Transaction> AbstractOneWireMaster::CreateTransaction(
    const Transaction::Listener& listener)
{
    return Transaction::Create(*this, listener);
}

void AbstractOneWireMaster::AddListener(std::shared_ptr<Listener> listener)
{
    listeners.push_back(std::move(listener));
}

void AbstractOneWireMaster::Error(const std::string& message)
{
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        const auto listener = listeners[i];
        listener->Error(message);
    }
    SearchError(message);
}
