// The TEDS queries of data-acquisition channels: one item per (connection,
// node, channel) holds a relay master of the TEDS library, the reader over
// it and the listener that carries the reader's texts to the sensor
// configuration dialog on the GUI thread. Received TEDS channel commands are
// shown there as well, once per matching item.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/string.h>

#include "teds/TEDSInterface.h"
#include "wx/sensors/SensorSettingsBase.h"

namespace tavorin {
class TavorinCommands;
}  // namespace tavorin

class LibraryConnection;
class TavorinStudio;

// The TEDS-library parts of one query: the bus master and the reader over it.
class TEDSQueryParts {
public:
    virtual ~TEDSQueryParts() = default;
    virtual void AddListener(std::shared_ptr<TEDSInterface::Listener> listener) = 0;
    virtual void Query() = 0;
};

using TEDSPartsFactory = std::function<std::unique_ptr<TEDSQueryParts>(const wxString& port, unsigned node,
                                                                       unsigned channel, unsigned mode)>;
// Returns the factory it replaces; an empty one brings the library's parts back.
TEDSPartsFactory SetTEDSPartsFactory(TEDSPartsFactory factory);
// The library's parts, their commands and replies carried by `carrier`; those
// of the default factory travel on the library's connections.
std::unique_ptr<TEDSQueryParts> MakeLibraryTEDSParts(const wxString& port, unsigned node, unsigned channel,
                                                     unsigned mode, std::shared_ptr<LibraryConnection> carrier);

// Runs on library threads: posts each text to the GUI thread while its item lives.
class SensorListener : public TEDSInterface::Listener {
public:
    SensorListener(TavorinStudio* mainFrame, const wxString& port, unsigned node, unsigned channel);

    void TransducerResult(const std::shared_ptr<const TEDSTransducer>& transducer) override;
    void QueryError(const std::string& message) override;
    // No post starts after this returns.
    void Detach();

private:
    void Post(TEDSResultType kind, const std::string& text);

    std::mutex m_mutex;
    TavorinStudio* m_mainFrame;
    const wxString m_port;
    const unsigned m_nodeID;
    const unsigned m_channel;
};

class TEDSItem {
public:
    TEDSItem(TavorinStudio* mainFrame, const wxString& port, unsigned node, unsigned channel, unsigned mode);
    ~TEDSItem();
    TEDSItem(const TEDSItem&) = delete;
    TEDSItem& operator=(const TEDSItem&) = delete;

    void Query();
    void OnResult(TEDSResultType kind, const wxString& text) const;

    bool Matches(const wxString& port, unsigned node, unsigned channel) const
    {
        return m_port == port && m_nodeID == node && m_channel == channel;
    }

private:
    TavorinStudio* m_mainFrame;
    wxString m_port;
    unsigned m_nodeID;
    unsigned m_channel;
    unsigned m_mode;
    std::shared_ptr<SensorListener> m_listener;
    // Master and reader; they go before the listener.
    std::unique_ptr<TEDSQueryParts> m_parts;
};

class TEDSHandler {
public:
    explicit TEDSHandler(TavorinStudio* mainFrame);
    ~TEDSHandler();
    TEDSHandler(const TEDSHandler&) = delete;
    TEDSHandler& operator=(const TEDSHandler&) = delete;

    void OnCommandUpdate(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommands>& command);
    // Starts reading the transducer data sheet of the node's channel (from 0),
    // in place of an earlier query of that channel.
    void Query(const wxString& port, unsigned node, unsigned channel, unsigned mode);
    // Returns the node to active operation; the result of the send is not looked at.
    void Stop(const wxString& port, unsigned node);

    std::size_t ItemCount() const { return m_items.size(); }

private:
    TavorinStudio* m_mainFrame;
    std::vector<std::shared_ptr<TEDSItem>> m_items;
};
