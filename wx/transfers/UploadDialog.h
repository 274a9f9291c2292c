// The flash upload dialog of the expert mode (layout "Upload"): one local
// file is copied into the flash of a node of the selected connection under
// an 8.3 name; the library runs the transfer and reports its progress as
// "name:state:detail", which the dialog shows in its gauge and the log pane.
#pragma once

#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <wx/dialog.h>

class TavorinStudio;
class wxButton;
class wxChoice;
class wxGauge;
class wxTextCtrl;

// The rule for names in the node's flash: at most 8 characters, one full
// stop, at most 3 characters, printable ASCII without blanks.
bool IsShortFlashName(const wxString& name);

class UploadDialog : public wxDialog {
public:
    explicit UploadDialog(TavorinStudio* mainFrame);
    ~UploadDialog() override;

    // ---- What the main window calls (GUI thread) ----
    bool IsUploadActive() const;
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void OnProgressUpdate(const wxString& port, unsigned node, int percent, const wxString& text);
    // The flags are not used.
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);

    // The selected node's addressing ID; 0xFFFF when none.
    unsigned GetDestID() const;
    // -1 rebuilds the node choice from the selected connection.
    void UpdateNodeID(int node);
    void RemoveNodeID(unsigned node);
    void UpdateGUI();
    const std::vector<unsigned>& GetNodeIDs() const { return m_nodeIDs; }

    void OnClose(wxCloseEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnButtonUploadStart(wxCommandEvent& event);
    void OnButtonUploadStop(wxCommandEvent& event);
    void OnButtonUploadDest(wxCommandEvent& event);

private:
    void ReportUnavailable(const char* operation) const;
    wxString NodeLabel(unsigned node, const wxString& port) const;

    TavorinStudio* m_mainFrame;
    std::vector<unsigned> m_nodeIDs;
    wxChoice* m_node = nullptr;
    wxTextCtrl* m_flashName = nullptr;
    wxTextCtrl* m_source = nullptr;
    wxButton* m_fileButton = nullptr;
    wxButton* m_start = nullptr;
    wxButton* m_stop = nullptr;
    wxGauge* m_progress = nullptr;
    // Uploads (port, node, file) the user stopped: their end is no error.
    std::set<std::tuple<wxString, unsigned, wxString>> m_stopped;
};
