// The CSV export settings: the CSV writer's columns and options of the GUI
// settings, and the switch of the separate file of dead-reckoning steps,
// which Apply also hands to the library as its default.
#pragma once

#include <memory>

#include "dll/LogColumns.h"
#include "wx/files/ColumnCheckBoxes.h"
#include "wx/files/ExportSettingsDialog.h"

class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;

class CSVSettings : public ExportSettingsDialog {
public:
    explicit CSVSettings(TavorinStudio* mainFrame);
    ~CSVSettings() override;

    void LoadColumnSettings(const tavorin::LogColumns& columns);
    void SaveColumnSettings();
    void InitializeTooltips();

    void OnClose(wxCloseEvent& event);
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);

private:
    bool OptionBoxesFound() const;
    // The information header level a checked box stands for in the user
    // mode of now.
    std::uint32_t IncludeInfoLevel() const;
    void ShowStoredOptions();

    // The columns as loaded at construction or last applied.
    tavorin::LogColumns m_columns;
    ColumnCheckBoxes m_columnBoxes;

    wxCheckBox* m_perNode = nullptr;
    wxCheckBox* m_usePrevious = nullptr;
    wxCheckBox* m_includeInfo = nullptr;
    wxCheckBox* m_includeAllConfigs = nullptr;
    wxCheckBox* m_onlyValidTimestamps = nullptr;
    wxCheckBox* m_onlyWithSamples = nullptr;
    wxCheckBox* m_interpolate = nullptr;
    wxCheckBox* m_pdr = nullptr;
    wxButton* m_apply = nullptr;
    wxButton* m_close = nullptr;
};
