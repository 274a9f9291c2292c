/*
 * Edits the source information record that the GUI configuration keeps for own-log exports. The
 * fields are a view of that record: LoadSettings copies it in, Apply writes it back, and closing
 * copies it in again so that typed text is dropped. Load puts what it reads from a log straight
 * into the record and then refreshes the fields. The switch that turns the replacement on is held
 * by its check box alone and starts off. Methods that touch controls first test for missing ones,
 * then report and return instead of dereferencing null.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/files/TvlogSettings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/Sample.h"
#include "dll/LogSettings.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

TvlogSettings::TvlogSettings(TavorinStudio* mainFrame)
    : ExportSettingsDialog(mainFrame, "TVLOGsettings", "TvlogSettings")
{
    m_enable = FindControl<wxCheckBox>(this, "tvlog_settings_enable");
    m_sourcePanel = FindControl<wxPanel>(this, "tvlog_settings_source_panel");
    m_createdDate = FindControl<wxTextCtrl>(this, "tvlog_settings_created_date");
    m_versionInfo = FindControl<wxTextCtrl>(this, "tvlog_settings_version_info");
    m_originalFilename = FindControl<wxTextCtrl>(this, "tvlog_settings_original_filename");
    m_description = FindControl<wxTextCtrl>(this, "tvlog_settings_description");
    m_load = FindControl<wxButton>(this, "tvlog_settings_load_info");
    m_apply = FindControl<wxButton>(this, "tvlog_settings_apply");
    m_close = FindControl<wxButton>(this, "tvlog_settings_close");

    FitOnFirstShow(*this);
    Bind(wxEVT_CLOSE_WINDOW, &TvlogSettings::OnClose, this);
    // Command events travel up from a control to its dialog, so these binds need only the ID and
    // not the pointers looked up above.
    Bind(wxEVT_CHECKBOX, &TvlogSettings::OnCheckBoxEnable, this, XRCID("tvlog_settings_enable"));
    Bind(wxEVT_BUTTON, &TvlogSettings::OnButtonLoad, this, XRCID("tvlog_settings_load_info"));
    Bind(wxEVT_BUTTON, &TvlogSettings::OnButtonApply, this, XRCID("tvlog_settings_apply"));
    Bind(wxEVT_BUTTON, &TvlogSettings::OnButtonClose, this, XRCID("tvlog_settings_close"));
    Bind(wxEVT_TEXT, &TvlogSettings::OnTextChanged, this, XRCID("tvlog_settings_created_date"));

    // Has to follow the binds: LoadSettings sets the date with a text event that OnTextChanged is
    // meant to receive.
    LoadSettings();
    ResetReplaceSourceInfo();
    InitializeTooltips();
}

TvlogSettings::~TvlogSettings() = default;

// Covers the four text fields only; methods that also use the check box, the panel or the buttons
// test those themselves.
bool TvlogSettings::FieldsFound() const
{
    return m_createdDate != nullptr && m_versionInfo != nullptr && m_originalFilename != nullptr &&
           m_description != nullptr;
}

bool TvlogSettings::ReplaceSourceInfo() const
{
    // Without the check box the replacement counts as off.
    if (m_enable == nullptr) {
        Report("ReplaceSourceInfo");
        return false;
    }
    return m_enable->GetValue();
}

void TvlogSettings::ResetReplaceSourceInfo()
{
    if (m_enable == nullptr || m_sourcePanel == nullptr) {
        Report("ResetReplaceSourceInfo");
        return;
    }
    m_enable->SetValue(false);
    // SetValue on a check box raises no event, so OnCheckBoxEnable does not run and the panel has
    // to follow by hand.
    m_sourcePanel->Enable(false);
}

void TvlogSettings::LoadSettings()
{
    if (!FieldsFound()) {
        Report("LoadSettings");
        return;
    }
    const tavorin::LogWriterSourceInfo& stored = m_mainFrame->GetConfig().tvlogSettings;
    // With the text event, so that the date's own check runs.
    m_createdDate->SetValue(wxString::Format("%lld", static_cast<long long>(stored.createDate)));
    // The event's check has already run inside SetValue, so this later mark is the one that stays
    // for a stored date.
    MarkField(m_createdDate, true);
    m_versionInfo->ChangeValue(stored.versionInfo);
    m_originalFilename->ChangeValue(stored.originalFilename);
    m_description->ChangeValue(stored.description);
    Refresh();
}

void TvlogSettings::InitializeTooltips()
{
    if (m_enable == nullptr || !FieldsFound() || m_load == nullptr || m_apply == nullptr || m_close == nullptr) {
        Report("InitializeTooltips");
        return;
    }
    m_enable->SetToolTip("Enable to replace the source info in the tvlog.");
    m_createdDate->SetToolTip("The Unix Timestamp when the file is created.");
    m_versionInfo->SetToolTip("Info about the application that created the file.");
    m_originalFilename->SetToolTip("The original filename (e.g. when downloaded from a node).");
    m_description->SetToolTip("A description of the file.");
    m_load->SetToolTip("Load source info from the (first) file selected in the Export dialog.");
    m_apply->SetToolTip("Apply the settings and close the window.");
    m_close->SetToolTip("Close the window, ignore any changes.");
}

// The event is not skipped, so the default close handling does not run: the window is hidden and
// can be shown again with its controls intact.
void TvlogSettings::OnClose(wxCloseEvent& /*event*/)
{
    wxCommandEvent none;
    OnButtonClose(none);
}

void TvlogSettings::OnCheckBoxEnable(wxCommandEvent& /*event*/)
{
    if (m_enable == nullptr || m_sourcePanel == nullptr) {
        Report("OnCheckBoxEnable");
        return;
    }
    m_sourcePanel->Enable(m_enable->GetValue());
}

// Gives feedback while the user types; nothing reaches the record before Apply.
void TvlogSettings::OnTextChanged(wxCommandEvent& /*event*/)
{
    if (m_createdDate == nullptr) {
        Report("OnTextChanged");
        return;
    }
    unsigned long date = 0;
    MarkField(m_createdDate, m_createdDate->GetValue().ToULong(&date, 10));
    Refresh();
}

// The date alone can be refused. With "12x" as the date, the conversion fails, createDate keeps
// its earlier value, the other three fields are stored all the same, and the window stays open
// with the date marked.
void TvlogSettings::OnButtonApply(wxCommandEvent& /*event*/)
{
    if (!FieldsFound()) {
        Report("OnButtonApply");
        return;
    }
    tavorin::LogWriterSourceInfo& stored = m_mainFrame->GetConfig().tvlogSettings;
    wxLongLong_t date = 0;
    const bool dateValid = m_createdDate->GetValue().ToLongLong(&date, 10);
    if (dateValid) {
        stored.createDate = date;
    }
    MarkField(m_createdDate, dateValid);
    stored.versionInfo = m_versionInfo->GetValue().ToStdWstring();
    stored.originalFilename = m_originalFilename->GetValue().ToStdWstring();
    stored.description = m_description->GetValue().ToStdWstring();
    Refresh();
    if (dateValid) {
        Hide();
    }
}

// Reloading drops text that was not applied. The replacement switch is not part of the record, so
// it keeps its current position.
void TvlogSettings::OnButtonClose(wxCommandEvent& /*event*/)
{
    LoadSettings();
    Hide();
}

// Either answer is enough. The window's source carries the "log:" prefix, so "a.tvlog" is compared
// with "log:a.tvlog"; a paused replay counts too, since IsStarted is false only in the stopped
// state. A null replay window counts as not replaying.
bool TvlogSettings::IsBeingReplayed(const wxString& path) const
{
    if (GetGuiLibrary().ReplayIsActive(path.ToStdWstring())) {
        return true;
    }
    const std::shared_ptr<ReplayDialog>& replay = m_mainFrame->GetReplayDialog(false);
    return replay && replay->IsStarted() && replay->GetLogFile() == "log:" + path;
}

void TvlogSettings::OnButtonLoad(wxCommandEvent& /*event*/)
{
    const std::shared_ptr<ConvertDialog>& exportWindow = m_mainFrame->GetConvertDialog(true);
    if (!exportWindow) {
        return;
    }
    const wxArrayString sources = exportWindow->GetSourceFiles();
    if (sources.empty()) {
        return;
    }
    const wxString& path = sources[0];
    // The library keys replays by file: a temporary one would take over a
    // running replay or analysis of the same file and remove it.
    if (IsBeingReplayed(path)) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING, "Unable to load source info: '" + path + "' is being replayed.");
        return;
    }
    GuiLibrary& library = GetGuiLibrary();
    const std::wstring name = path.ToStdWstring();
    const tavorin::LogReaderSettings reading(name, 0, false, tavorin::LOG_FILE_BY_EXTENSION);
    if (library.ReplayUpdate(reading)) {
        // The reader takes in the leading source information with the first sample.
        library.ReplayGetSamples(name, 1);
        m_mainFrame->GetConfig().tvlogSettings = library.ReplayGetSourceInfo(name);
    } else {
        m_mainFrame->AddLog(LOGLEVEL_WARNING, "Unable to load source info from '" + path + "'.");
    }
    // Reached whether or not the library accepted the file, so the temporary replay is not left
    // behind under its name. The source information must be copied out before this.
    library.ReplayRemove(name);
    // Runs after a failure as well, when it puts the unchanged record back over text not yet
    // applied.
    LoadSettings();
}
