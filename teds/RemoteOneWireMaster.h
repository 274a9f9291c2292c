// A 1-Wire master for a bus behind a relay. Relay commands go out in
// inbound messages (ended by CMD_POLL_OUTBOUND), their answers come back in
// outbound messages, one exchange (a transfer) at a time. The transport is
// the carrier's: it replaces SendInbound and hands back SentInbound and
// ReceiveOutbound, all on one thread.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "teds/AbstractOneWireMaster.h"

class RemoteOneWireMaster : public AbstractOneWireMaster {
public:
    // Codes below 0x80 are data items: read when sent without data, written
    // with data. Codes from 0x80 are relay commands.
    static constexpr std::uint8_t CMD_DATA_ID = 0x00;
    static constexpr std::uint8_t CMD_DATA_SEARCH_STATE = 0x01;
    static constexpr std::uint8_t CMD_DATA_SEARCH_COMMAND = 0x02;
    static constexpr std::uint8_t CMD_DATA_OUTBOUND_MAX = 0x05;
    static constexpr std::uint8_t CMD_DATA_INBOUND_MAX = 0x06;
    static constexpr std::uint8_t CMD_DATA_PROTOCOL = 0x07;
    static constexpr std::uint8_t CMD_DATA_VENDOR = 0x08;
    static constexpr std::uint8_t CMD_ML_DATA = 0x0A;
    static constexpr std::uint8_t CMD_ML_RESET = 0x80;
    static constexpr std::uint8_t CMD_ML_SEARCH = 0x81;
    static constexpr std::uint8_t CMD_ML_ACCESS = 0x82;
    static constexpr std::uint8_t CMD_RESET = 0x84;
    static constexpr std::uint8_t CMD_POLL_OUTBOUND = 0x85;
    static constexpr std::uint8_t CMD_STATUS = 0x86;

    static constexpr std::uint8_t kDefaultMessageMax = 48;
    static constexpr std::int32_t kPollRetries = 4;

    struct Command {
        std::uint8_t code = 0;
        Bytes data;
    };
    struct Response {
        std::uint8_t code = 0;
        std::uint8_t status = 0;
        Bytes data;
    };

    class TransferListener;

    class Transfer : public std::enable_shared_from_this<Transfer> {
    public:
        std::vector<Command> commands;
        std::vector<Response> responses;
        std::shared_ptr<TransferListener> listener;
    };

    class TransferListener : public std::enable_shared_from_this<TransferListener> {
    public:
        virtual ~TransferListener() = default;
        virtual void Sent(const Transfer& /*transfer*/) {}
        virtual void Finished(const Transfer& transfer) = 0;
        virtual void TransferError(const std::string& message) = 0;
    };

    class ConfigListener final : public TransferListener {
    public:
        explicit ConfigListener(RemoteOneWireMaster& owner) : master(owner) {}
        void Finished(const Transfer& transfer) override;
        void TransferError(const std::string& message) override;

    private:
        RemoteOneWireMaster& master;
    };

    class SearchListener final : public TransferListener {
    public:
        SearchListener(RemoteOneWireMaster& owner, bool loadsSearchState)
            : master(owner), restart(loadsSearchState)
        {
        }
        void Finished(const Transfer& transfer) override;
        void TransferError(const std::string& message) override;

    private:
        RemoteOneWireMaster& master;
        // The transfer begins with the writes that load the search block.
        bool restart;
    };

    class Transaction final : public AbstractOneWireMaster::Transaction {
    public:
        class Listener final : public TransferListener {
        public:
            explicit Listener(std::weak_ptr<Transaction> owner) : transaction(std::move(owner)) {}
            void Finished(const Transfer& transfer) override;
            void TransferError(const std::string& message) override;

        private:
            std::weak_ptr<Transaction> transaction;
        };

        static std::shared_ptr<Transaction> Create(RemoteOneWireMaster& owner,
                                                   const AbstractOneWireMaster::Transaction::Listener& client);
        // Public for make_shared only; use Create.
        Transaction(RemoteOneWireMaster& owner, const AbstractOneWireMaster::Transaction::Listener& client);

        void Error(const std::string& message) override;
        // Refuses (false) an operation whose exchange would not fit the
        // one-byte count of CMD_ML_DATA.
        bool AddOperation(std::shared_ptr<Operation> operation) override;
        void Submit() override;

    private:
        void FinishedTransfer(const Transfer& transfer);

        RemoteOneWireMaster& remote;
        std::shared_ptr<Listener> transferListener;
        std::shared_ptr<Transfer> transfer;
    };

    RemoteOneWireMaster() = default;

    void Process() override;
    void SearchError(const std::string& message) override;
    void Search() override;
    void Enable(bool on) override;
    std::shared_ptr<AbstractOneWireMaster::Transaction> CreateTransaction(
        const AbstractOneWireMaster::Transaction::Listener& listener) override;

    // The carrier delivered the last inbound message.
    virtual void SentInbound();
    // Sends an inbound message; this form sends nothing.
    virtual void SendInbound(const Bytes& message);

    // One outbound message of the relay; empty when it had none.
    void ReceiveOutbound(const Bytes& message);
    // The carrier waited too long for a reply: reported to the bus listeners,
    // and the current transfer is given up so that the queue goes on.
    void ReplyTimedOut();

    std::uint8_t GetOutboundMax() const { return outboundMax; }
    std::uint8_t GetInboundMax() const { return inboundMax; }
    const std::string& GetProtocol() const { return protocol; }
    const std::string& GetVendor() const { return vendor; }
    std::int32_t GetPollRetries() const { return pollRetries; }
    bool HasCurrentTransfer() const { return currentTransfer != nullptr; }
    std::size_t QueuedTransfers() const { return transfers.size(); }

private:
    void InitializeRelay();
    void RunTransfers();
    void PollOutbound();
    // Ends the current transfer unanswered; its listener gets the text
    // unless `reported` and the master's own listener already told it.
    void DropCurrentTransfer(const std::string& message, bool reported);
    bool ParseOutbound(Transfer& transfer, const Bytes& message) const;

    void ConfigError(const std::string& message);
    // Reports a failure text of a configuration check; true when empty.
    bool ConfigPassed(const std::string& failure);
    void ReceiveConfigResponse(const Transfer& transfer);
    bool ReceiveResetResponse(const Transfer& transfer);
    bool ReceiveDataOutboundMax(const Transfer& transfer);
    bool ReceiveDataInboundMax(const Transfer& transfer);
    bool ReceiveDataProtocol(const Transfer& transfer);
    bool ReceiveDataVendor(const Transfer& transfer);
    void ReceiveSearchResponse(const Transfer& transfer, bool restart);

    std::list<std::shared_ptr<Transfer>> transfers;
    std::shared_ptr<Transfer> currentTransfer;
    std::uint8_t outboundMax = kDefaultMessageMax;
    std::uint8_t inboundMax = kDefaultMessageMax;
    std::string protocol;
    std::string vendor;
    std::shared_ptr<ConfigListener> configListener;
    std::shared_ptr<SearchListener> searchListener;
    std::int32_t pollRetries = kPollRetries;
    // A pass found a device while its transfer was still held: the
    // discovery goes on with a further search transfer.
    bool searchContinues = false;
};
