// The modeless dialog of the GUI's own settings, one notebook page per
// group. Edits stay in the controls (and, for the node page, in pending
// maps) until Apply moves every page into the settings object and applies
// it; Close hides the dialog and shows the stored values again. The main
// window writes the settings file, never this dialog.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/dialog.h>

#include "wx/files/BodySettings.h"

class BodySegment;
class TavorinStudio;
class OrientationParametersDialog;
class PDRParametersDialog;
class wxColourPickerEvent;

class PreferencesDialog : public wxDialog {
public:
    explicit PreferencesDialog(TavorinStudio* mainFrame);
    ~PreferencesDialog() override;

    // Selects the page of that label (none for an unknown one) and brings
    // the dialog to the top.
    void ShowTab(const wxString& label);
    // Refills the node choice from the node records; a key already listed
    // (other than 0) changes nothing.
    void FillNodeBox(const std::uint64_t& serialNumber);
    // Every page back to the settings in memory.
    void RevertAll();

    void Initialize();
    void InitializeTooltips();
    void RemoveTab(const wxString& label);

    void ApplyGlobal();
    void RevertGlobal();
    void ApplyGraph();
    void RevertGraph();
    void ApplyNodes();
    void RevertNodes();
    void ApplyOrientation();
    void RevertOrientation();
    void ApplyTracker();
    void RevertTracker();
    void ApplyBody();
    void RevertBody();
    void ApplyFFT();
    void RevertFFT();
    void ApplyAdvanced();
    void RevertAdvanced();

    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnSliderUpdateSpeed(wxCommandEvent& event);
    void OnSliderDownSampling(wxCommandEvent& event);
    void OnRegisterFileExt(wxCommandEvent& event);
    void OnChoiceNode(wxCommandEvent& event);
    void OnNodeDescription(wxCommandEvent& event);
    void OnResetDescription(wxCommandEvent& event);
    void OnSelectColour(wxColourPickerEvent& event);
    void OnResetColour(wxCommandEvent& event);
    void OnResetAll(wxCommandEvent& event);
    void OnChoiceBodyPart(wxCommandEvent& event);
    void OnDefaultBodyPart(wxCommandEvent& event);
    void OnButtonSelectFile(wxCommandEvent& event);
    void OnCheckCustomObj(wxCommandEvent& event);
    void OnOrientationParameters(wxCommandEvent& event);
    void OnPDRParameters(wxCommandEvent& event);

    // Checks the custom body model file; says why through a message box
    // and marks the path box red when it is refused.
    bool ValidateCustomObject(const wxString& path);

    // The node keys in the order of the node choice's entries.
    const std::vector<std::uint64_t>& GetNodeKeys() const { return m_nodeKeys; }
    const std::map<std::uint64_t, wxColour>& GetPendingColours() const { return m_pendingColours; }
    const std::map<std::uint64_t, std::wstring>& GetPendingDescriptions() const { return m_pendingDescriptions; }
    const std::map<std::uint32_t, BodySettings>& GetPendingBodySettings() const { return m_pendingBodySettings; }
    std::int32_t GetCurrentBodyPart() const { return m_currentBodyPart; }
    // The parameter dialogs, null until their buttons were first pressed.
    const std::shared_ptr<OrientationParametersDialog>& GetOrientationParameters() const
    {
        return m_orientationParameters;
    }
    const std::shared_ptr<PDRParametersDialog>& GetPDRParameters() const { return m_pdrParameters; }

private:
    struct Controls;
    // Looks every named control up; again after a page went, whose
    // controls went with it.
    void FindControls();
    void LogUnavailable(const char* operation) const;
    // Whether every control is there; else the operation's line is logged.
    bool ControlsFound(std::initializer_list<const wxWindow*> controls, const char* operation) const;
    bool GlobalControlsFound(const char* operation) const;
    bool GraphControlsFound(const char* operation) const;
    bool FFTControlsFound(const char* operation) const;
    // Resets one thing of the selected node's record at once.
    enum class NodeReset { Description, Colour };
    void ResetSelectedNode(const char* operation, NodeReset what);
    // The label of the update-speed slider; false when a control is missing.
    bool ShowUpdateSpeed();
    bool ShowDownSampling();
    // The key of the selected node entry; false when none is selected.
    bool SelectedNodeKey(std::uint64_t& key) const;
    void ShowSelectedNode();
    bool OrientationControlsFound(const char* operation) const;
    bool TrackerControlsFound(const char* operation) const;
    bool BodyControlsFound(const char* operation) const;
    // Applies the tracker settings to the 3-D view, made when missing.
    void UpdateTrackerView();
    // The part choice's selection when it names a part of the figure.
    std::optional<std::uint32_t> SelectedBodyPart() const;
    // The node text as a node number; empty when it is no non-negative
    // base-10 integer of 32 bits.
    std::optional<std::uint32_t> ReadBodyNode() const;
    BodySettings BodyFromControls(std::uint32_t part, std::uint32_t node) const;
    // Adds the node's text to the combo box in numeric order and shows it.
    void ShowBodyNode(unsigned node);
    void ShowBodySettings(const BodySettings& body);
    void ShowBodySegment(const BodySegment& segment);
    // From the pending settings, else the stored ones, else the view's tables.
    void ShowBodyPart(std::uint32_t part);

    TavorinStudio* m_mainFrame;
    std::shared_ptr<OrientationParametersDialog> m_orientationParameters;
    std::shared_ptr<PDRParametersDialog> m_pdrParameters;
    std::map<std::uint64_t, wxColour> m_pendingColours;
    std::map<std::uint64_t, std::wstring> m_pendingDescriptions;
    std::vector<std::uint64_t> m_nodeKeys;
    std::int32_t m_currentBodyPart = -1;
    std::map<std::uint32_t, BodySettings> m_pendingBodySettings;
    std::unique_ptr<Controls> m_controls;
};
