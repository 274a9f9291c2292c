// The dialog that computes scale factors and offsets for the accelerometer,
// compass and gyroscope of every node recorded in a log file, shows them
// coloured by plausibility, plots them and hands them to the sensor
// configuration. Its settings are the GUI settings' calibration record.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "data/ValueType.h"
#include "dll/CalibrationSettings.h"

class GraphDialog;
class TavorinStudio;
class wxBookCtrlEvent;
class wxCommandEvent;
class wxInfoBar;
class wxShowEvent;

class CalibrationDialog : public wxDialog {
public:
    static constexpr int kInfoBarHideId = 5001;
    static constexpr unsigned kNoNode = 0xFFFF;

    explicit CalibrationDialog(TavorinStudio* mainFrame);
    ~CalibrationDialog() override;

    // What the dialog holds, for the tests' eyes.
    const std::map<unsigned, std::map<tavorin::ValueType, tavorin::CalibrationResults>>& Results() const
    {
        return results;
    }
    const std::vector<unsigned>& NodeIds() const { return nodeIds; }
    const std::map<wxString, std::shared_ptr<GraphDialog>>& PlotWindows() const { return plotWindows; }
    // The info bar's text and icon flags; empty and 0 while it is hidden.
    wxString InfoBarText() const { return infoBarText; }
    int InfoBarFlags() const { return infoBarFlags; }
    // Replaces the results as a run would and rebuilds the view.
    void SetResults(const std::map<unsigned, std::map<tavorin::ValueType, tavorin::CalibrationResults>>& shown);

    void OnClose(wxCloseEvent& event);
    void OnButtonFileSource(wxCommandEvent& event);
    void OnButtonCalibrate(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnButtonShowPlot(wxCommandEvent& event);
    void OnButtonUseResult(wxCommandEvent& event);
    void OnLoadDefaults(wxCommandEvent& event);
    void OnNodeSelect(wxCommandEvent& event);
    void OnUseFilter(wxCommandEvent& event);
    void OnUseZeroOffset(wxCommandEvent& event);
    void OnSensorSelect(wxBookCtrlEvent& event);
    void OnHideInfoBar(wxCommandEvent& event);

private:
    void LoadSettings(bool loadFile);
    void InitializeTooltips();
    void UpdateGUI(bool refreshNodes);
    // True when the shown results are sound.
    bool FillResults();
    // kNoNode when none is selected.
    unsigned GetAddrID();
    // 0 for no valid page.
    tavorin::ValueType GetValueType();
    void ShowInfoBar(const wxString& text, int flags);
    void DismissInfoBar();
    // Both enabling rules, whichever box changed; false when a control is missing.
    bool ApplyFilterRule();
    bool ApplyZeroOffsetRule();
    tavorin::CalibrationSettings& Stored();
    // The entry for the node and type, a default one put in first when missing.
    tavorin::CalibrationResults& ResultsFor(unsigned id, tavorin::ValueType type);
    void CloseDialog();

    TavorinStudio* mainFrame;
    std::map<wxString, std::shared_ptr<GraphDialog>> plotWindows;
    wxInfoBar* infoBar = nullptr;
    std::vector<unsigned> nodeIds;
    std::map<unsigned, std::map<tavorin::ValueType, tavorin::CalibrationResults>> results;
    wxString infoBarText;
    int infoBarFlags = 0;
};
