/*
 * Holds the node command to be confirmed in a public field. Each SetConfirmAction replaces the
 * previous one, while connection and node updates leave it standing.
 */
#include "wx/NodeConfirm.h"

#include "wx/TavorinStudio.h"

NodeConfirm::NodeConfirm(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "NodeConfirm"), m_mainFrame(mainFrame)
{
}

NodeConfirm::~NodeConfirm() = default;

void NodeConfirm::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void NodeConfirm::OnNodeUpdate(const wxString&, int, bool) {}

void NodeConfirm::SetConfirmAction(NodeConfirmType action)
{
    confirmAction = action;
}
