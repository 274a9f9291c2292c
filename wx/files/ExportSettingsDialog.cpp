/*
 * Base of the settings dialogs: the constructor loads a layout by name, and derived dialogs use
 * the stored frame for their log lines and the expert check.
 */
#include "wx/files/ExportSettingsDialog.h"

#include <wx/textctrl.h>

#include "wx/files/DataFileDialogKit.h"
#include "wx/frame/TavorinStudio.h"

ExportSettingsDialog::ExportSettingsDialog(TavorinStudio* mainFrame, const char* layout, const char* label)
    : m_mainFrame(mainFrame), m_label(label)
{
    {
        wxEventBlocker quiet(this);
        TavorinStudio::LoadDialog(this, mainFrame, layout);
    }
    // No parent after loading means the window was not created, so it is made here with the layout
    // name as title.
    if (GetParent() == nullptr) {
        Create(mainFrame, wxID_ANY, layout);
    }
}

ExportSettingsDialog::~ExportSettingsDialog() = default;

void ExportSettingsDialog::Report(const char* operation) const
{
    ReportUnavailable(m_mainFrame, m_label, operation);
}

bool ExportSettingsDialog::IsExpertMode() const { return m_mainFrame->GetUserMode() > 1; }

void MarkField(wxTextCtrl* field, bool valid)
{
    field->SetBackgroundColour(valid ? wxNullColour : wxColour(255, 0, 0, 255));
}
