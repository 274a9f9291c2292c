#include "wx/devices/TEDSHandler.h"

#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "wx/app/GuiLibrary.h"

TEDSHandler::TEDSHandler(TavorinStudio* mainFrame) : m_mainFrame(mainFrame) {}

TEDSHandler::~TEDSHandler() = default;

void TEDSHandler::OnCommandUpdate(const wxString&, unsigned, const std::shared_ptr<tavorin::TavorinCommands>&) {}

void TEDSHandler::Query(const wxString&, unsigned, unsigned, unsigned) {}

void TEDSHandler::Stop(const wxString& port, unsigned node)
{
    const tavorin::TavorinCommands envelope(
        std::make_shared<tavorin::ServiceSetOperatingModeRequest>(tavorin::ServiceOperatingModeActive));
    GetGuiLibrary().SendCommand(port.ToStdWstring(), envelope, node);
}
