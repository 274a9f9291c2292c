#include "wx/layouts/LayoutWizardDialog.h"

#include "wx/frame/TavorinStudio.h"

LayoutWizardDialog::LayoutWizardDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "LayoutWizardDialog"), m_mainFrame(mainFrame)
{
}

LayoutWizardDialog::~LayoutWizardDialog() = default;

void LayoutWizardDialog::ApplyLayout(const wxString&) {}

void LayoutWizardDialog::UpdateChoices() {}
