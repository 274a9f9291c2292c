/*
 * Holds the main window pointer it is given; command updates change nothing.
 */
#include "wx/TEDSHandler.h"

TEDSHandler::TEDSHandler(TavorinStudio* mainFrame) : m_mainFrame(mainFrame) {}

TEDSHandler::~TEDSHandler() = default;

void TEDSHandler::OnCommandUpdate(const wxString&, unsigned, const std::shared_ptr<tavorin::TavorinCommands>&) {}
