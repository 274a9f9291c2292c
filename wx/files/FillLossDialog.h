// The fill-loss window: recorded own-format logs, each bound to the port of
// its nodes, are repaired one at a time by the library's loss filler, which
// fetches the samples lost on the radio from the nodes' flash. Per-node
// progress goes to a pieces bar, messages to a timed status list, and a
// file may go on to the export window afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/timer.h>

namespace tavorin {
enum ProgressUpdateType : std::uint32_t;
}  // namespace tavorin

class FillLossPopup;
class TavorinStudio;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxCloseEvent;
class wxCollapsiblePaneEvent;
class wxCommandEvent;
class wxListCtrl;
class wxPiecesBar;
class wxScrolledWindow;
class wxStaticText;
class wxTextCtrl;

enum FillLossState : int {
    FillLossQueued = 0,
    FillLossRunning = 1,
    FillLossAborting = 2,
    // Finished, aborted or failed; removed at the next tick.
    FillLossDone = 3,
};

struct FillLossItem {
    wxFileName file;
    // Without the device name the port list shows beside it.
    wxString port;
    bool convert = false;
    wxString status;
    // The library's account of the samples filled, said before the end.
    wxString summary;
    // Not yet moved to the status list.
    wxArrayString messages;
    FillLossState state = FillLossQueued;
    int abortTicks = 0;
};

class FillLossDialog : public wxDialog {
public:
    static constexpr int kFirstTickMilliseconds = 50;
    static constexpr int kTickMilliseconds = 200;
    // Ticks an abort waits for the library's word before it counts as done.
    static constexpr int kAbortTicks = 25;

    explicit FillLossDialog(TavorinStudio* mainFrame);
    // Library jobs are not stopped.
    ~FillLossDialog() override;

    // ---- Asked by the main window and the other windows ----
    // Runs the popup first; the logging dialog's hand-over of a recorded file.
    void CreateFillLossItem(const wxFileName& file, const wxString& port, bool convert);
    // Any queued item for an empty port, else one bound to exactly that port.
    bool IsFillLossInProgress(const wxString& port) const;
    void OnSerialUpdate(const wxString& port, bool connected, bool flag, bool statusChanged);
    void OnProgressUpdate(const wxString& source, unsigned node, tavorin::ProgressUpdateType type, int value,
                          const wxString& text);
    // The export window's word on the export of a filled file: a line of the
    // Details while they show that file's job. The status line keeps the
    // fill's own outcome.
    void AddExportMessage(const wxFileName& file, const wxString& text);

    // ---- Status list and colours ----
    void AddStatusListMessage(const wxString& text);
    void FitListColumns();
    // Invalid for 0 (no quality); red to green through linear light otherwise.
    wxColour calculateQualityColour(int quality) const;
    const wxColour& GetGoodColour() const { return m_goodColour; }
    const wxColour& GetBadColour() const { return m_badColour; }

    // ---- Handlers ----
    void OnButtonFillLossStart(wxCommandEvent& event);
    void OnButtonFillLossStop(wxCommandEvent& event);
    void OnButtonFillLossSource(wxCommandEvent& event);
    void OnChangeSlots(wxCommandEvent& event);
    void OnChangeFlashDiff(wxCommandEvent& event);
    void OnCheckBackup(wxCommandEvent& event);
    void OnButtonExportSettings(wxCommandEvent& event);
    void OnButtonStatusCopy(wxCommandEvent& event);
    void OnButtonStatusClear(wxCommandEvent& event);
    void OnCollapse(wxCollapsiblePaneEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnFillLossTimer(wxTimerEvent& event);

    // ---- For tests ----
    // Ticks come only from OnFillLossTimer calls; "running" then means armed.
    void SetManualTicks(bool manual) { m_manualTicks = manual; }
    bool IsTimerRunning() const;
    // The interval the timer was last started with (one-shot every time).
    int GetTimerMilliseconds() const { return m_timerMilliseconds; }
    bool IsTimerOneShot() const { return m_timer.IsOneShot(); }
    const std::vector<FillLossItem>& GetQueue() const { return m_queue; }
    const std::vector<wxFileName>& GetBatchFiles() const { return m_batchFiles; }
    const wxArrayString& GetSources() const { return m_sources; }
    void SetSources(const wxArrayString& sources);
    wxPiecesBar* GetPiecesBar() const { return m_piecesBar; }
    FillLossPopup* GetPopup() const { return m_popup.get(); }

private:
    bool FindControls();
    void BindHandlers();
    void LoadSettings();
    void InitializeTooltips();
    void SendLibrarySettings() const;
    void Report(const char* operation) const;

    void QueueFillLossItem(const wxFileName& file, const wxString& port);
    void FillSourceBoxText();
    bool ValidateAndSave();
    bool FillPacketLoss();
    // `filled`: after the file's fill, whose outcome the status line keeps.
    void StartConvert(const wxString& path, bool filled);
    void ShowExportOnly(const wxString& text);
    void UpdateFillLossGUIItems();
    void OnProgressUpdateAnalyze(const wxString& source, unsigned node, int value, const wxString& text);
    void OnProgressUpdateMerge(const wxString& source, unsigned node, int value, const wxString& text);
    void ProgressMessage(const wxString& text, bool setStatus);
    // A row turns green only where the fill's own account says its node
    // lacks nothing any more.
    void PaintFilledRows();
    // A failed fill leaves its rows where they stopped, none reading 100 %.
    void KeepFailedRows();
    // Shows the first item's status and moves its messages to the Details.
    void UpdateFillLossText();
    void WorkOffCancelList();
    void StepFirstItem();
    void ArmTimer(int milliseconds);
    // The port list's text of a port: the port, " - " and its device name when known.
    wxString PortEntryText(const wxString& port) const;
    // The selected entry's port, without the device name.
    wxString SelectedPort() const;
    bool IsFirstItemSource(const wxString& source) const;

    TavorinStudio* m_mainFrame;
    wxPiecesBar* m_piecesBar = nullptr;
    std::shared_ptr<FillLossPopup> m_popup;
    wxArrayString m_sources;
    wxTimer m_timer;
    std::vector<FillLossItem> m_queue;
    std::vector<wxFileName> m_batchFiles;
    std::vector<wxFileName> m_cancelFiles;
    wxColour m_goodColour;
    wxColour m_badColour;
    // Each node's share of samples still missing in percent, as the fill's
    // account after the merge gives it; empty before.
    std::map<unsigned, double> m_lossAfterMerge;
    bool m_merged = false;
    // The nodes whose rows showed samples missing in this fill, with the
    // last share below 100 % the row read (empty when only a piece did): a
    // failed fill's row goes back to it rather than read complete.
    std::map<unsigned, wxString> m_lastIncomplete;
    // The file whose job the Details show.
    wxFileName m_detailsFile;
    // Files exported without a fill, until their export ends.
    std::vector<wxFileName> m_exportOnly;
    bool m_manualTicks = false;
    bool m_tickArmed = false;
    int m_timerMilliseconds = 0;

    // Looked up once; null when the layout lacks them.
    wxTextCtrl* m_sourceBox = nullptr;
    wxButton* m_sourceButton = nullptr;
    wxStaticText* m_sourceLabel = nullptr;
    wxChoice* m_port = nullptr;
    wxCheckBox* m_convert = nullptr;
    wxBitmapButton* m_convertSettings = nullptr;
    wxCheckBox* m_backup = nullptr;
    wxTextCtrl* m_slots = nullptr;
    wxTextCtrl* m_flashDiff = nullptr;
    wxButton* m_startButton = nullptr;
    wxButton* m_stopButton = nullptr;
    wxButton* m_closeButton = nullptr;
    wxStaticText* m_status = nullptr;
    wxListCtrl* m_statusList = nullptr;
    wxCheckBox* m_statusScroll = nullptr;
    wxButton* m_statusCopy = nullptr;
    wxButton* m_statusClear = nullptr;
    wxScrolledWindow* m_progressPanel = nullptr;
};
