// The tracker window: the 3-D orientation view of the selected connection's
// nodes with a node choice ("All" or one node), a view choice, a zoom
// slider, buttons to reset the orientation estimate, to sort or hide nodes
// and to close, and a line with the roll, pitch and yaw of the followed
// node. Closing hides it; the main frame keeps the one instance.
#pragma once

#include <functional>
#include <vector>

#include <wx/dialog.h>

namespace tavorin {
struct Sample;
}  // namespace tavorin

class BasicGLPane;
class TavorinStudio;
class wxGLAttributes;
class wxShowEvent;

class TrackerDialog : public wxDialog {
public:
    // Replaceable checks, so that both answers can be tried on any display.
    using DisplayServerTest = std::function<bool()>;
    using PixelFormatTest = std::function<bool(const wxGLAttributes&)>;
    // Each returns the check it replaces; an empty function restores the
    // toolkit's own.
    static DisplayServerTest SetWaylandTest(DisplayServerTest test);
    static PixelFormatTest SetPixelFormatTest(PixelFormatTest test);

    explicit TrackerDialog(TavorinStudio* mainFrame);
    ~TrackerDialog() override;

    void Init();
    void UpdateSettings();
    void AddSample(unsigned node, const tavorin::Sample& sample);
    // Marks the angle text for refreshing and repaints the 3-D view.
    void Update() override;
    void OnSerialUpdate(const wxString& port, bool open, bool refreshNodes, bool stateChanged);
    void OnNodeUpdate(const wxString& port, int node, bool removed);
    void UpdateNodeID(int node);
    void RemoveNodeID(unsigned node);
    // The selected node's addressing ID; 0 for all nodes.
    unsigned GetNodeID();
    void StoreWindowParameters();

    // The 3-D view, or null before the first show (and after a hide on Wayland).
    BasicGLPane* GetGLPane() const { return m_glPane; }
    const std::vector<unsigned>& GetNodeIDs() const { return m_nodeIDs; }

private:
    void OnShow(wxShowEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnButtonReset(wxCommandEvent& event);
    void OnButtonOrder(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnChangeNode(wxCommandEvent& event);
    void OnChangeView(wxCommandEvent& event);
    void OnSliderZoom(wxCommandEvent& event);
    void InitializeTooltips();
    void CreateView(wxWindow* panel);
    void ShowOrderButton(wxWindow* button, bool shown);

    TavorinStudio* m_mainFrame;
    BasicGLPane* m_glPane = nullptr;
    bool m_refreshAngles = false;
    std::vector<unsigned> m_nodeIDs;
};
