/*
 * Drives a bus query as a chain of callbacks. Query enables the master, its Ready leads to
 * discovery, the discovery result creates the nodes and submits one read transaction, and Finished
 * compiles the nodes and, if every status is valid, groups and parses the transducers. The nodes
 * and transducers vectors carry the state from one step to the next. Progress as well as failures
 * goes to the clients through Error.
 */
#include "teds/TEDSInterface.h"

#include <algorithm>

#include "teds/RemoteOneWireMaster.h"
#include "teds/TEDSException.h"
#include "teds/TEDSNode.h"
#include "teds/TEDSTransducer.h"

// ---- listeners of the master ------------------------------------------------------

void TEDSInterface::BusListener::Ready() const
{
    // Only a remote master has a protocol and a vendor to report; for another kind the cast gives
    // null and the query goes straight on to discovery.
    if (const auto* remote = dynamic_cast<const RemoteOneWireMaster*>(&tedsInterface.master)) {
        tedsInterface.Error("TEDS BusListener\n  Protocol: " + remote->GetProtocol() +
                            "\n  Vendor: " + remote->GetVendor() + "\n");
    }
    tedsInterface.DiscoverNodes();
}

void TEDSInterface::BusListener::Error(const std::string& message) const
{
    tedsInterface.Error("OneWire Error: " + message);
}

void TEDSInterface::DiscoveryListener::Result(const std::vector<AbstractOneWireMaster::Device>& devices) const
{
    std::string text = "Transducers Found:\n";
    for (const auto& device : devices) {
        text += "  " + device.ToString() + "\n";
    }
    tedsInterface.Error(text);
    tedsInterface.DiscoveryResult(devices);
}

void TEDSInterface::DiscoveryListener::DiscoveryError(const std::string& message) const
{
    tedsInterface.Error("OneWire Discovery Error: " + message);
}

void TEDSInterface::TransactionListener::Finished() const
{
    tedsInterface.ReadNodesResult();
}

void TEDSInterface::TransactionListener::Error(const std::string& message) const
{
    // The master has dropped the transaction: no Finished follows.
    tedsInterface.transaction.reset();
    tedsInterface.Error("OneWire Memory Error:" + message);
}

// ---- the query ------------------------------------------------------------------------

TEDSInterface::TEDSInterface(AbstractOneWireMaster& owner)
    : busListener(std::make_shared<BusListener>(*this)), master(owner)
{
    master.AddListener(busListener);
}

void TEDSInterface::AddListener(std::shared_ptr<Listener> listener)
{
    listeners.push_back(std::move(listener));
}

void TEDSInterface::Query()
{
    // Cleared before Enable, since Enable may call Ready and so start discovery at once; clearing
    // afterwards could drop the new nodes.
    nodes.clear();
    currentNode = 0;
    transducers.clear();
    // A master that gets ready inside Enable has already called Ready,
    // which discovers: only a master ready before is asked here.
    const bool ready = master.GetState() == AbstractOneWireMaster::kReady;
    master.Enable(true);
    if (ready) {
        DiscoverNodes();
    }
}

void TEDSInterface::Error(const std::string& message)
{
    // By index, each listener kept alive through its call.
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        // A callback may add a listener and make the vector reallocate, which would invalidate
        // iterators. The size is tested each round, so the added listener gets this message too.
        const auto listener = listeners[i];
        listener->QueryError(message);
    }
}

std::shared_ptr<TEDSNode> TEDSInterface::FindNode(const AbstractOneWireMaster::RomId& rom) const
{
    const auto found = std::find_if(nodes.begin(), nodes.end(),
                                    [&rom](const auto& node) { return node->GetRomId() == rom; });
    // Null for an id that was not discovered; ProcessTransducers passes over such a list entry.
    return found == nodes.end() ? nullptr : *found;
}

void TEDSInterface::DiscoverNodes()
{
    discoveryListener = std::make_shared<DiscoveryListener>(*this);
    master.Discover(discoveryListener);
}

void TEDSInterface::DiscoveryResult(const std::vector<AbstractOneWireMaster::Device>& devices)
{
    // The master holds its own reference while it calls.
    discoveryListener.reset();
    for (const auto& device : devices) {
        nodes.push_back(std::make_shared<TEDSNode>(*this, device));
    }
    ReadNodes();
}

void TEDSInterface::ReadNodes()
{
    // The transaction is given the listener as a plain reference, so this member is what owns it
    // and must hold it while the transaction can still call back.
    transactionListener = std::make_shared<TransactionListener>(*this);
    transaction = master.CreateTransaction(*transactionListener);
    for (currentNode = 0; currentNode < nodes.size(); ++currentNode) {
        // All nodes add their reads before the single Submit, so one Finished stands for the whole
        // bus.
        nodes[currentNode]->Read(transaction);
    }
    // Without operations the transaction may finish inside Submit.
    const auto submitted = transaction;
    // Finished leads to ReadNodesResult, which resets the member; the local copy keeps the object
    // alive until Submit has returned.
    submitted->Submit();
}

void TEDSInterface::ReadNodesResult()
{
    transaction.reset();
    // Stays true for a bus without devices, so that ProcessTransducers still runs and reports that
    // no templates were found.
    bool allValid = true;
    for (currentNode = 0; currentNode < nodes.size(); ++currentNode) {
        // Done apart from the status test, so each node reports its page checksums even after an
        // earlier one proved invalid.
        nodes[currentNode]->Compile();
        allValid = allValid && nodes[currentNode]->IsStatusValid();
    }
    if (allValid) {
        ProcessTransducers();
    }
}

void TEDSInterface::ProcessTransducers()
{
    // First pass: a node with a node list becomes the head of a transducer and draws in the nodes
    // it lists.
    for (const auto& node : nodes) {
        if (!node->IsStatusValid() || node->HasTransducer() || !node->HasNodeList()) {
            continue;
        }
        auto transducer = TEDSTransducer::Create(node->GetRomId());
        transducer->AddNode(node);
        std::vector<AbstractOneWireMaster::RomId> listed;
        // The whole list is read before a member is added, so a list that is cut short claims none
        // of the listed nodes.
        if (!node->ReadNodeList(listed)) {
            // Dropped; the head stays marked as taken and is not reported.
            continue;
        }
        for (const auto& rom : listed) {
            if (const auto member = FindNode(rom)) {
                transducer->AddNode(member);
            }
        }
        transducers.push_back(std::move(transducer));
    }
    // Second pass: a node with neither a transducer nor a list becomes a transducer of its own.
    // Run first, it would split off listed members before their lists were looked at.
    for (const auto& node : nodes) {
        if (!node->IsStatusValid() || node->HasTransducer() || node->HasNodeList()) {
            continue;
        }
        auto transducer = TEDSTransducer::Create(node->GetRomId());
        transducer->AddNode(node);
        transducers.push_back(std::move(transducer));
    }
    if (transducers.empty()) {
        Error("No valid templates found");
        return;
    }
    try {
        // All are parsed before the first is handed out, so a single failure yields one error
        // message and no TransducerResult at all.
        for (const auto& transducer : transducers) {
            transducer->Parse();
        }
    } catch (const TEDSException& failure) {
        Error(std::string("Template Parse Error : ") + failure.what());
        return;
    }
    for (const auto& transducer : transducers) {
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            const auto listener = listeners[i];
            listener->TransducerResult(transducer);
        }
    }
}
