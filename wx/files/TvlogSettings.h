// The own-log export's source information: a replacement for the record
// that own binary logs carry (creation date, version, original name,
// description), kept in the GUI settings, and the switch, never stored,
// that decides whether the export window's own-log jobs take it. Load fills
// the record from the export window's first source.
#pragma once

#include "wx/files/ExportSettingsDialog.h"

class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;
class wxPanel;
class wxTextCtrl;

class TvlogSettings : public ExportSettingsDialog {
public:
    explicit TvlogSettings(TavorinStudio* mainFrame);
    ~TvlogSettings() override;

    // Whether own-format exports take the stored source information.
    bool ReplaceSourceInfo() const;
    // Switches the replacement off and disables the fields, without an event.
    void ResetReplaceSourceInfo();
    void LoadSettings();
    void InitializeTooltips();

    void OnClose(wxCloseEvent& event);
    void OnCheckBoxEnable(wxCommandEvent& event);
    void OnButtonLoad(wxCommandEvent& event);
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);

private:
    bool FieldsFound() const;
    // The path is being replayed, by the library or the replay window.
    bool IsBeingReplayed(const wxString& path) const;

    wxCheckBox* m_enable = nullptr;
    wxPanel* m_sourcePanel = nullptr;
    wxTextCtrl* m_createdDate = nullptr;
    wxTextCtrl* m_versionInfo = nullptr;
    wxTextCtrl* m_originalFilename = nullptr;
    wxTextCtrl* m_description = nullptr;
    wxButton* m_load = nullptr;
    wxButton* m_apply = nullptr;
    wxButton* m_close = nullptr;
};
