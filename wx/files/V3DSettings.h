// The Visual3D export settings: columns, empty value, owner and the two
// rate signals of the GUI settings' V3D record, and the export window's
// three merge settings. Apply also refreshes the export window.
#pragma once

#include "dll/LogColumns.h"
#include "wx/files/ColumnCheckBoxes.h"
#include "wx/files/ExportSettingsDialog.h"

class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

class V3DSettings : public ExportSettingsDialog {
public:
    explicit V3DSettings(TavorinStudio* mainFrame);
    ~V3DSettings() override;

    void LoadColumnSettings(const tavorin::LogColumns& columns);
    void SaveColumnSettings();
    void InitializeTooltips();
    // A number over the whole text in the current locale, finite and not below 0.
    static bool ParseStartTime(const wxString& text, double& value);
    // Not empty, not ending in a '.', no character the native paths forbid.
    static bool IsValidMergeName(const wxString& name);

    void OnClose(wxCloseEvent& event);
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnCheckBoxMerge(wxCommandEvent& event);

private:
    bool OptionControlsFound() const;
    // The merge name is checked only while merging under a name of its own.
    bool MergeNameChecked() const;
    void ShowStoredOptions();

    // The columns as loaded at construction or last applied.
    tavorin::LogColumns m_columns;
    ColumnCheckBoxes m_columnBoxes;

    wxCheckBox* m_usePrevious = nullptr;
    wxCheckBox* m_pointRateEnable = nullptr;
    wxCheckBox* m_analogRateEnable = nullptr;
    wxCheckBox* m_mergeEnable = nullptr;
    wxCheckBox* m_mergeFirstSource = nullptr;
    wxTextCtrl* m_emptyValue = nullptr;
    wxTextCtrl* m_owner = nullptr;
    wxTextCtrl* m_pointRateStart = nullptr;
    wxTextCtrl* m_analogRateStart = nullptr;
    wxTextCtrl* m_mergeName = nullptr;
    wxStaticText* m_emptyValueLabel = nullptr;
    wxStaticText* m_ownerLabel = nullptr;
    wxButton* m_apply = nullptr;
    wxButton* m_close = nullptr;
};
