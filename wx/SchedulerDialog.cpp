/*
 * Creates the scheduler dialog as a child window of the main frame. Updates leave it unchanged,
 * and the shared command pointer is not retained.
 */
#include "wx/SchedulerDialog.h"

#include "wx/TavorinStudio.h"

SchedulerDialog::SchedulerDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "SchedulerDialog"), m_mainFrame(mainFrame)
{
}

SchedulerDialog::~SchedulerDialog() = default;

void SchedulerDialog::OnCommandUpdate(const wxString&, unsigned, const std::shared_ptr<tavorin::TavorinCommands>&) {}

void SchedulerDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void SchedulerDialog::OnNodeUpdate(const wxString&, int, bool) {}
