#include "wx/layouts/PreferencesDialog.h"

#include "wx/frame/TavorinStudio.h"

PreferencesDialog::PreferencesDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "PreferencesDialog"), m_mainFrame(mainFrame)
{
}

PreferencesDialog::~PreferencesDialog() = default;

void PreferencesDialog::FillNodeBox(const std::uint64_t&) {}

void PreferencesDialog::RevertAll() {}

void PreferencesDialog::ShowTab(const wxString& name)
{
    shownTab = name;
    TavorinStudio::ShowOnTop(this);
}
