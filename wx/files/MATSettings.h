// The MAT export settings: struct name, sample count (direct logging only),
// file version and columns of the GUI settings' MAT record. The two fields
// are checked at every change; their messages live in their tooltips.
#pragma once

#include "dll/LogColumns.h"
#include "wx/files/ColumnCheckBoxes.h"
#include "wx/files/ExportSettingsDialog.h"

class wxButton;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

class MATSettings : public ExportSettingsDialog {
public:
    explicit MATSettings(TavorinStudio* mainFrame);
    ~MATSettings() override;

    void LoadColumnSettings(const tavorin::LogColumns& columns);
    void SaveColumnSettings();
    void InitializeTooltips();
    static bool IsMatKeyword(const wxString& name);
    // Empty for a valid struct name, else the message of the first failing
    // test. Letters and digits are ASCII whatever the locale: MATLAB allows
    // no others in a name.
    static wxString StructNameProblem(const wxString& name);
    // The whole text as a count not below 0 and within signed 64 bits.
    static bool ParseSampleCount(const wxString& text, std::uint64_t& count);

    void OnClose(wxCloseEvent& event);
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);

private:
    bool FieldsFound() const;
    void ShowStoredFields();

    // The columns as loaded at construction or last applied.
    tavorin::LogColumns m_columns;
    ColumnCheckBoxes m_columnBoxes;

    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_count = nullptr;
    wxChoice* m_version = nullptr;
    wxStaticText* m_nameLabel = nullptr;
    wxStaticText* m_countLabel = nullptr;
    wxStaticText* m_versionLabel = nullptr;
    wxButton* m_apply = nullptr;
    wxButton* m_close = nullptr;
};
