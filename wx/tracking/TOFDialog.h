// The time-of-flight viewer: one zone picture per ToF sensor of the node
// chosen in it, laid out in a grid of the user's rows and columns, fed with
// the samples the main window plots. Built in code; its settings live in the
// GUI settings' `tofSettings` group.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "wx/tracking/TOFZones.h"

namespace tavorin {
struct Sample;
}  // namespace tavorin

class TavorinStudio;
class TavorinStudioConfig;
class TOFPanel;
class wxCheckBox;
class wxChoice;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;

// The viewer's copy of the `tofSettings` group; its defaults are the GUI settings'.
struct TOFViewSettings {
    std::uint32_t rows{};
    std::uint32_t cols{};
    std::uint32_t spacing{};
    std::uint32_t border{};
    std::uint32_t maxGridSize{};
    std::int32_t min{};
    std::int32_t max{};
    bool flipHor{};
    bool flipVer{};
    std::int32_t rotate{};
    bool showIndexes{};
    std::int32_t height{};
    std::int32_t width{};
    std::int32_t posX{};
    std::int32_t posY{};

    static TOFViewSettings From(const TavorinStudioConfig& config);
    // Everything but maxGridSize, which is the program's own.
    void WriteTo(TavorinStudioConfig& config) const;
};

class TOFDialog : public wxDialog {
public:
    explicit TOFDialog(TavorinStudio* mainFrame);
    ~TOFDialog() override;

    void AddSample(const wxString& port, unsigned node, const tavorin::Sample& sample);
    void OnConfigUpdate(const wxString& port, unsigned node);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void UpdateNodeID(int node);
    void RemoveNodeID(unsigned node);
    // The chosen node, 0xFFFF for none.
    unsigned GetDestID() const;
    void SetHardwareAcceleration(unsigned renderer);
    void StoreWindowParameters();
    void UpdatePanels();
    // Repaints the shown pictures that changed since they were last painted.
    void Update() override;

    const TOFViewSettings& GetViewSettings() const { return m_view; }
    const tof::SensorLayout& GetLayout() const { return m_layout; }
    const std::vector<TOFPanel*>& GetPanels() const { return m_panels; }
    wxChoice* GetNodeChoice() const { return m_nodeChoice; }
    // Shown instead of the pictures for a node without a ToF sensor.
    wxStaticText* GetNoSensorText() const { return m_noSensorText; }
    const std::vector<unsigned>& GetNodeIds() const { return m_nodeIds; }

    // The last renderer given, -1 before the first.
    int hardwareAcceleration = -1;

private:
    void BuildControls();
    void PlaceWindow();
    wxTextCtrl* AddField(wxWindow* parent, wxFlexGridSizer* sizer, const wxString& label, const wxString& name,
                         const wxString& text);
    // Takes the field's value into `target` when the rule accepts it; colours the field either way.
    template <class Value>
    void ReadField(wxTextCtrl* field, Value& target, std::int64_t lowest, std::int64_t highest);
    bool LearnLayout(const wxString& port, unsigned node, const tavorin::Sample& sample);
    void ResetNodeSelection();
    // True when the chosen node's configuration is known and holds no ToF sensor.
    bool ChosenNodeLacksSensor() const;
    void ShowSensorPresence();

    void OnShow(wxShowEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnNodeSelect(wxCommandEvent& event);
    void OnValueChanged(wxCommandEvent& event);

    TavorinStudio* m_mainFrame;
    bool m_firstShow = true;
    std::vector<TOFPanel*> m_panels;  // children of the window, in creation order; never removed
    wxFlexGridSizer* m_panelSizer = nullptr;
    wxStaticText* m_noSensorText = nullptr;
    bool m_lacksSensor = false;
    wxChoice* m_nodeChoice = nullptr;
    wxTextCtrl* m_rowsField = nullptr;
    wxTextCtrl* m_colsField = nullptr;
    wxTextCtrl* m_minField = nullptr;
    wxTextCtrl* m_maxField = nullptr;
    wxTextCtrl* m_spacingField = nullptr;
    wxTextCtrl* m_borderField = nullptr;
    wxCheckBox* m_flipHorBox = nullptr;
    wxCheckBox* m_flipVerBox = nullptr;
    wxCheckBox* m_indexesBox = nullptr;
    wxChoice* m_rotateChoice = nullptr;
    std::vector<unsigned> m_nodeIds;
    TOFViewSettings m_view;
    tof::SensorLayout m_layout;
};
