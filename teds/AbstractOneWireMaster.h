// A 1-Wire bus master: bus state, discoveries made of search passes, and
// transactions of device operations. How the bus is reached is left to the
// concrete master. Results and errors travel as texts to listener
// interfaces; nothing here blocks, throws or starts a thread.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class AbstractOneWireMaster {
public:
    using Bytes = std::vector<std::uint8_t>;
    using RomId = std::array<std::uint8_t, 8>;

    enum State : std::int32_t { kDisabled = 0, kEnabling = 1, kReady = 2, kSearching = 3 };

    // A 1-Wire ROM id in bus order: family code, six serial bytes, CRC-8.
    struct Device {
        RomId id{};

        Device() = default;
        explicit Device(const RomId& rom) : id(rom) {}

        // Dallas/Maxim CRC-8 (reflected 0x8C, initial 0); 0 over a whole valid id.
        static std::uint8_t crc8(const std::uint8_t* bytes, std::uint8_t length);
        // "[14 00 A0 3C 12 00 00 63]"
        static std::string ToString(const RomId& rom);
        std::string ToString() const { return ToString(id); }

        bool operator==(const Device& other) const { return id == other.id; }
        bool operator!=(const Device& other) const { return id != other.id; }
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void Ready() const = 0;
        virtual void Error(const std::string& message) const = 0;
    };

    class DiscoveryListener {
    public:
        virtual ~DiscoveryListener() = default;
        virtual void Result(const std::vector<Device>& devices) const = 0;
        virtual void DiscoveryError(const std::string& message) const = 0;
    };

    struct Discovery {
        std::vector<Device> devices;
        std::vector<std::shared_ptr<DiscoveryListener>> listeners;
    };

    class Transaction;

    // One exchange of a device function command with one device.
    class Operation : public std::enable_shared_from_this<Operation> {
    public:
        Operation(const Device& target, std::uint8_t functionCommand, Bytes commandParameters,
                  std::uint8_t bytesToRead);
        virtual ~Operation() = default;

        // Exactly the readLength bytes read after the command and its parameters.
        virtual void Finished(const Bytes& data) = 0;

        Transaction* transaction = nullptr;
        Device device;
        std::uint8_t command;
        Bytes parameters;
        std::uint8_t readLength;
    };

    class Transaction : public std::enable_shared_from_this<Transaction> {
    public:
        class Listener {
        public:
            virtual ~Listener() = default;
            virtual void Finished() const = 0;
            virtual void Error(const std::string& message) const = 0;
        };

        static std::shared_ptr<Transaction> Create(AbstractOneWireMaster& owner, const Listener& client);
        // Public for make_shared only; use Create.
        Transaction(AbstractOneWireMaster& owner, const Listener& client);
        virtual ~Transaction() = default;

        virtual void Finished();
        virtual void Error(const std::string& message);
        virtual bool AddOperation(std::shared_ptr<Operation> operation);
        virtual void Submit();

        const std::list<std::shared_ptr<Operation>>& Operations() const { return operations; }

    protected:
        AbstractOneWireMaster& master;
        const Listener& listener;
        std::list<std::shared_ptr<Operation>> operations;

    private:
        void LeaveMaster();
    };

    AbstractOneWireMaster() = default;
    AbstractOneWireMaster(const AbstractOneWireMaster&) = delete;
    AbstractOneWireMaster& operator=(const AbstractOneWireMaster&) = delete;
    virtual ~AbstractOneWireMaster() = default;

    virtual void Process();
    virtual void SearchError(const std::string& message);
    // Called by the concrete master after each pass, with searchRom or
    // searchDone set; `more` tells that the same exchange holds a further pass.
    virtual void SearchFinished(bool more);
    virtual void Search() = 0;
    virtual void Enable(bool on) = 0;
    virtual void Discover(std::shared_ptr<DiscoveryListener> listener);
    virtual std::shared_ptr<Transaction> CreateTransaction(const Transaction::Listener& listener);

    void AddListener(std::shared_ptr<Listener> listener);
    void Error(const std::string& message);

    std::int32_t GetState() const { return state; }
    std::size_t PendingTransactions() const { return transactions.size(); }

protected:
    std::shared_ptr<Discovery> discovery;
    std::list<std::shared_ptr<Transaction>> transactions;
    std::int32_t state = kDisabled;
    std::uint8_t searchCommand = 0;
    Device searchRom;
    std::array<std::uint8_t, 2> searchState{};
    bool searchRestart = true;
    bool searchDone = false;
    std::vector<std::shared_ptr<Listener>> listeners;
};
