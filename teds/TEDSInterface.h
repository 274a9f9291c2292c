// A query of one TEDS bus: waits for the master, discovers the devices,
// reads every memory in one transaction, compiles and groups the nodes into
// transducers, parses their data sheets and hands each transducer, and
// every message, to the client's listeners as text.
//
// After the start on the client's thread every step runs on the thread on
// which the master hands over its results.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "teds/AbstractOneWireMaster.h"

class TEDSNode;
class TEDSTransducer;

class TEDSInterface {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void TransducerResult(const std::shared_ptr<const TEDSTransducer>& transducer) = 0;
        virtual void QueryError(const std::string& message) = 0;
    };

    class BusListener final : public AbstractOneWireMaster::Listener {
    public:
        explicit BusListener(TEDSInterface& owner) : tedsInterface(owner) {}
        void Ready() const override;
        void Error(const std::string& message) const override;

    private:
        TEDSInterface& tedsInterface;
    };

    class DiscoveryListener final : public AbstractOneWireMaster::DiscoveryListener {
    public:
        explicit DiscoveryListener(TEDSInterface& owner) : tedsInterface(owner) {}
        void Result(const std::vector<AbstractOneWireMaster::Device>& devices) const override;
        void DiscoveryError(const std::string& message) const override;

    private:
        TEDSInterface& tedsInterface;
    };

    class TransactionListener final : public AbstractOneWireMaster::Transaction::Listener {
    public:
        explicit TransactionListener(TEDSInterface& owner) : tedsInterface(owner) {}
        void Finished() const override;
        void Error(const std::string& message) const override;

    private:
        TEDSInterface& tedsInterface;
    };

    // The master must outlive every use of this interface; destroy the
    // interface first.
    explicit TEDSInterface(AbstractOneWireMaster& owner);
    TEDSInterface(const TEDSInterface&) = delete;
    TEDSInterface& operator=(const TEDSInterface&) = delete;

    void AddListener(std::shared_ptr<Listener> listener);
    // Starts a query; a further query starts from no nodes and transducers.
    void Query();

    // Hands a message to every client listener in order.
    void Error(const std::string& message);
    std::shared_ptr<TEDSNode> FindNode(const AbstractOneWireMaster::RomId& rom) const;
    AbstractOneWireMaster& GetMaster() const { return master; }

private:
    void DiscoverNodes();
    void DiscoveryResult(const std::vector<AbstractOneWireMaster::Device>& devices);
    void ReadNodes();
    void ReadNodesResult();
    void ProcessTransducers();

    std::vector<std::shared_ptr<TEDSNode>> nodes;
    std::size_t currentNode = 0;
    std::vector<std::shared_ptr<TEDSTransducer>> transducers;
    std::shared_ptr<BusListener> busListener;
    std::shared_ptr<DiscoveryListener> discoveryListener;
    AbstractOneWireMaster& master;
    std::shared_ptr<TransactionListener> transactionListener;
    std::shared_ptr<AbstractOneWireMaster::Transaction> transaction;
    std::vector<std::shared_ptr<Listener>> listeners;
};
