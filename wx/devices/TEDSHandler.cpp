/*
 * Runs TEDS queries for single channels and brings their results to the sensor configuration
 * dialog. The handler's Query builds an item, which owns the query parts and a listener; the
 * listener turns transducer data and errors into text and queues it for the main window. Command
 * updates take a second path: OnCommandUpdate matches them to the stored items by port, node and
 * channel and delivers their text directly. Both paths end in DeliverTEDSResult. Items must detach
 * their listener before their parts are destroyed, because results may arrive on other threads.
 */
#include "wx/devices/TEDSHandler.h"

#include <algorithm>
#include <utility>

#include "data/TavorinCommands.h"
#include "data/command/GccCommands.h"
#include "data/command/ServiceCommands.h"
#include "teds/LibraryConnection.h"
#include "teds/TEDSTransducer.h"
#include "teds/VyraOneWireMaster.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"

namespace {

// Updates of any other command group are ignored by OnCommandUpdate.
constexpr unsigned kTedsGroup = 7;
constexpr unsigned kTedsChannelCount = 8;

// The reader is bound to the master, so the master is built first and goes last.
class LibraryTEDSParts : public TEDSQueryParts {
public:
    LibraryTEDSParts(const wxString& port, unsigned node, unsigned channel, unsigned mode,
                     std::shared_ptr<LibraryConnection> carrier)
        : m_master(port.ToStdWstring(), node, channel, static_cast<tavorin::VyraDAQTEDSMode>(mode), std::move(carrier),
                   nullptr, VyraOneWireMaster::Timing{}),
          m_interface(m_master)
    {
    }
    void AddListener(std::shared_ptr<TEDSInterface::Listener> listener) override
    {
        m_interface.AddListener(std::move(listener));
    }
    void Query() override { m_interface.Query(); }

private:
    // Declaration order matters here: members are built from top to bottom and destroyed in
    // reverse, so m_interface never outlives the master it refers to.
    VyraOneWireMaster m_master;
    TEDSInterface m_interface;
};

TEDSPartsFactory& InstalledTEDSParts()
{
    // A static inside the function is constructed on first use, so a factory can be installed
    // early without depending on the order in which globals are set up.
    static TEDSPartsFactory factory;
    return factory;
}

std::unique_ptr<TEDSQueryParts> MakeTEDSParts(const wxString& port, unsigned node, unsigned channel, unsigned mode)
{
    // An installed factory replaces the library parts completely; with an empty one the query runs
    // over the shared library connection.
    if (const TEDSPartsFactory& factory = InstalledTEDSParts()) {
        return factory(port, node, channel, mode);
    }
    return MakeLibraryTEDSParts(port, node, channel, mode, LibraryConnection::Library());
}

void DeliverTEDSResult(TavorinStudio* mainFrame, const wxString& port, unsigned node, unsigned channel,
                       TEDSResultType kind, const wxString& text)
{
    // Without a dialog the result is dropped; nothing is kept for later.
    if (const std::shared_ptr<SensorConfigDialog>& dialog = mainFrame->GetSensorConfigDialog(true)) {
        dialog->OnTEDSResult(port, node, channel, kind, text);
    }
}

}  // namespace

TEDSPartsFactory SetTEDSPartsFactory(TEDSPartsFactory factory)
{
    // Returns the factory that was installed before, so a caller can put it back afterwards.
    return std::exchange(InstalledTEDSParts(), std::move(factory));
}

std::unique_ptr<TEDSQueryParts> MakeLibraryTEDSParts(const wxString& port, unsigned node, unsigned channel,
                                                     unsigned mode, std::shared_ptr<LibraryConnection> carrier)
{
    return std::make_unique<LibraryTEDSParts>(port, node, channel, mode, std::move(carrier));
}

// ---- Listener ----

SensorListener::SensorListener(TavorinStudio* mainFrame, const wxString& port, unsigned node, unsigned channel)
    : m_mainFrame(mainFrame), m_port(port.wc_str()), m_nodeID(node), m_channel(channel)
{
}

void SensorListener::TransducerResult(const std::shared_ptr<const TEDSTransducer>& transducer)
{
    if (!transducer) {
        return;
    }
    // Errors are queued ahead of the data, one message each, and the main window handles them in
    // that order. A transducer with errors still has its data printed.
    for (const std::string& error : transducer->GetErrors()) {
        Post(TEDS_RESULT_MESSAGES, error);
    }
    Post(TEDS_RESULT_TRANSDUCER_DATA, transducer->Print());
}

void SensorListener::QueryError(const std::string& message) { Post(TEDS_RESULT_MESSAGES, message); }

void SensorListener::Detach()
{
    // Post holds the same mutex while it queues, so once Detach returns no Post is still using the
    // window and later ones do nothing. Calls queued earlier still run.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_mainFrame = nullptr;
}

void SensorListener::Post(TEDSResultType kind, const std::string& text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_mainFrame == nullptr) {
        return;
    }
    // The local copy lets the lambda capture the window pointer itself instead of this, so the
    // queued call needs nothing from the listener.
    TavorinStudio* const mainFrame = m_mainFrame;
    // Own copies: the texts cross threads, the item may be gone when the call runs.
    mainFrame->CallAfter([mainFrame, port = wxString(m_port.wc_str()), node = m_nodeID, channel = m_channel, kind,
                          converted = wxString(text.c_str(), wxConvLibc)] {
        DeliverTEDSResult(mainFrame, port, node, channel, kind, converted);
    });
}

// ---- Item ----

TEDSItem::TEDSItem(TavorinStudio* mainFrame, const wxString& port, unsigned node, unsigned channel, unsigned mode)
    : m_mainFrame(mainFrame), m_port(port), m_nodeID(node), m_channel(channel), m_mode(mode),
      m_parts(MakeTEDSParts(port, node, channel, mode))
{
    m_listener = std::make_shared<SensorListener>(mainFrame, port, node, channel);
    // The listener is attached in the constructor, before Query can be called, so no result of a
    // query is missed.
    m_parts->AddListener(m_listener);
}

TEDSItem::~TEDSItem()
{
    // Library threads may still call the listener until the master has stopped.
    m_listener->Detach();
    m_parts.reset();
}

void TEDSItem::Query() { m_parts->Query(); }

void TEDSItem::OnResult(TEDSResultType kind, const wxString& text) const
{
    DeliverTEDSResult(m_mainFrame, m_port, m_nodeID, m_channel, kind, text);
}

// ---- Handler ----

TEDSHandler::TEDSHandler(TavorinStudio* mainFrame) : m_mainFrame(mainFrame) {}

TEDSHandler::~TEDSHandler() = default;

void TEDSHandler::OnCommandUpdate(const wxString& port, unsigned node,
                                  const std::shared_ptr<tavorin::TavorinCommands>& commands)
{
    if (!commands || !commands->GetCommand() || commands->GetGroup() != kTedsGroup) {
        return;
    }
    const auto channelCommand = std::dynamic_pointer_cast<tavorin::GCCCommandVyra>(commands->GetCommand());
    // The update must be a channel descriptor for a single axis that names the TEDS descriptor.
    // The type tests come before the ID is compared, and anything else is left without a message.
    if (!channelCommand || channelCommand->gccDescriptorTypeID != tavorin::GCCCommandVyra::kChannelDescriptorType ||
        channelCommand->gccConfigTypeID != tavorin::CONFIG_SINGLE_AXIS ||
        channelCommand->channelDescriptorID != static_cast<std::uint8_t>(tavorin::VyraDAQDescriptorID::TEDS)) {
        return;
    }
    const wxString text(channelCommand->ToString());
    for (unsigned channel = 0; channel < kTedsChannelCount; ++channel) {
        // Bit n of the mask stands for channel n: a mask of 0x05 reaches the items of channels 0
        // and 2.
        if ((channelCommand->channelMask & (1U << channel)) == 0) {
            continue;
        }
        for (const std::shared_ptr<TEDSItem>& item : m_items) {
            if (item->Matches(port, node, channel)) {
                item->OnResult(TEDS_RESULT_MESSAGES, text);
            }
        }
    }
}

void TEDSHandler::Query(const wxString& port, unsigned node, unsigned channel, unsigned mode)
{
    // Any earlier item for this channel is removed before the new one is built, so the handler
    // holds at most one per port, node and channel and lets go of the old master first.
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const std::shared_ptr<TEDSItem>& item) {
                                     return item->Matches(port, node, channel);
                                 }),
                  m_items.end());
    m_items.push_back(std::make_shared<TEDSItem>(m_mainFrame, port, node, channel, mode));
    // The item is already in the list when its query starts, so OnCommandUpdate can match updates
    // that the query brings about.
    m_items.back()->Query();
}

void TEDSHandler::Stop(const wxString& port, unsigned node)
{
    // Stopping means asking the node to go to the active operating mode. The stored items are not
    // touched, so their listeners stay attached.
    const tavorin::TavorinCommands envelope(
        std::make_shared<tavorin::ServiceSetOperatingModeRequest>(tavorin::ServiceOperatingModeActive));
    GetGuiLibrary().SendCommand(port.ToStdWstring(), envelope, node);
}
