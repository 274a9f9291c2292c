// The replay window: plays a recorded log through the library as the
// connection "log:" and its path, in real time, or has a worker thread
// analyse it for gaps, duplicates and rollbacks per node.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/dialog.h>
#include <wx/thread.h>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "wx/files/DialogInfoBar.h"

class LogAnalyzerThread;
class TavorinStudio;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxCommandEvent;
class wxGauge;
class wxNotebook;
class wxRadioButton;
class wxShowEvent;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

// The analysis options as the thread reads them, for every sample, while
// the window may change them.
struct AnalysisOptions {
    std::atomic<bool> showRollbacks{true};
    std::atomic<bool> showDuplicates{true};
    std::atomic<bool> showGaps{true};
    std::atomic<bool> keepSamples{false};
};

class ReplayDialog : public wxDialog {
public:
    enum ReplayState_t { REPLAY_STOPPED = 0, REPLAY_RUNNING = 1, REPLAY_PAUSED = 2 };
    // The slider's top position stands for "as fast as possible".
    static constexpr int kSliderMaximum = 10001;
    static constexpr unsigned kMaxSamplesPerSec = 2147483647;

    explicit ReplayDialog(TavorinStudio* mainFrame);
    // Stops a running analysis and waits for its thread.
    ~ReplayDialog() override;

    // ---- Asked by the main window ----
    bool IsStarted() const { return m_state != REPLAY_STOPPED; }
    bool IsPaused() const { return m_state == REPLAY_PAUSED; }
    wxString GetLogFile() const;
    bool IsRealTime() const;
    unsigned GetHardwareType() const;
    tavorin::DeviceInfo GetDeviceInfo(unsigned addressingID) const;
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnProgressUpdate(const wxString& port, unsigned node, int percent, const wxString& text);
    // Whether this window logs how the replay of the source ended: one it
    // plays, or one it was stopped in and whose close has not come yet.
    bool TellsEndOf(const wxString& source) const;

    // ---- Settings and controls ----
    bool SaveSettings(bool sliderChanged, bool rateOrCountChanged);
    void UpdateGUIItems();
    void ShowInfoBar(const wxString& message, int flags);

    // ---- Results; SetResults and OnAnalysisFinished on the analysis thread ----
    void PrintLine(const wxString& text, bool clear);
    void UpdateProgress(int percent);
    void SetResults(unsigned node, std::vector<tavorin::Sample>& samples, const tavorin::DeviceInfo& info);
    void OnAnalysisFinished();
    // A file the library would not replay for an analysis: said in the
    // results field and the log pane.
    void ReportAnalysisRefused(const wxString& text);
    const AnalysisOptions& GetAnalysisOptions() const { return m_options; }

    // ---- Handlers ----
    void OnButtonClose(wxCommandEvent& event);
    void OnHideInfoBar(wxCommandEvent& event);
    void OnModeSelect(wxCommandEvent& event);
    void OnButtonFileSource(wxCommandEvent& event);
    void OnButtonClear(wxCommandEvent& event);
    void OnAnalysisCheckbox(wxCommandEvent& event);
    void OnButtonPlot(wxCommandEvent& event);
    // The event's string, when not empty, names the file to start.
    void OnButtonStart(wxCommandEvent& event);
    // A reset: it does not look at the state. A real-time replay stopped
    // halfway keeps its bar where it was, and the log says where it stopped.
    void OnButtonStop(wxCommandEvent& event);
    void OnChangeSettings(wxCommandEvent& event);

    // ---- For tests ----
    const wxString& GetInfoBarText() const { return m_infoBar.GetText(); }
    int GetInfoBarFlags() const { return m_infoBar.GetFlags(); }
    ReplayState_t GetState() const { return m_state; }
    // Replaces the toolkit's thread creation.
    void SetThreadCreation(std::function<wxThreadError(wxThread&)> create) { m_createThread = std::move(create); }
    std::map<unsigned, std::vector<tavorin::Sample>> GetResultSamples() const;

private:
    // False without the info bar's placeholder.
    bool FindControls();
    void BindHandlers();
    void LoadSettings();
    void InitializeTooltips();
    void UpdateLogReader(ReplayState_t newState);
    // Ends the replay or the analysis, `byUser` or at its end.
    void Stop(bool byUser);
    void StartAnalysis();
    // Ends and joins the thread; its summary goes to the results field when asked.
    void StopAnalysis(bool appendSummary);
    void CopyAnalysisOptions();
    void Report(const char* operation) const;
    bool IsCsv() const;

    TavorinStudio* m_mainFrame;
    bool m_initialising = true;
    DialogInfoBar m_infoBar;
    ReplayState_t m_state = REPLAY_STOPPED;
    // The source of a real-time replay the user stopped, until its close
    // arrives: neither its last progress nor its close is the replay's end.
    wxString m_stoppedSource;
    wxMutex m_analysisMutex{wxMUTEX_RECURSIVE};
    std::shared_ptr<LogAnalyzerThread> m_analysisThread;
    // Written by the analysis thread at its end, read and cleared here.
    mutable std::mutex m_resultsMutex;
    std::map<unsigned, std::vector<tavorin::Sample>> m_resultSamples;
    std::map<unsigned, tavorin::DeviceInfo> m_resultDeviceInfo;
    AnalysisOptions m_options;
    std::function<wxThreadError(wxThread&)> m_createThread;
    // Kept for the analysis thread's stop event: looking an ID up is not safe off the GUI thread.
    int m_stopButtonId = wxID_ANY;

    // Looked up once; null when the layout lacks them.
    wxStaticText* m_placeholder = nullptr;
    wxTextCtrl* m_pathField = nullptr;
    wxButton* m_browseButton = nullptr;
    wxStaticText* m_hardwareText = nullptr;
    wxChoice* m_hardware = nullptr;
    wxStaticText* m_rateText = nullptr;
    wxComboBox* m_rate = nullptr;
    wxComboBox* m_nodeCount = nullptr;
    wxStaticText* m_intervalText = nullptr;
    wxSlider* m_interval = nullptr;
    wxStaticText* m_rewriteText = nullptr;
    wxCheckBox* m_rewrite = nullptr;
    wxButton* m_startButton = nullptr;
    wxButton* m_stopButton = nullptr;
    wxButton* m_closeButton = nullptr;
    wxRadioButton* m_realTime = nullptr;
    wxRadioButton* m_analysis = nullptr;
    wxNotebook* m_notebook = nullptr;
    wxGauge* m_progress = nullptr;
    wxTextCtrl* m_results = nullptr;
    wxButton* m_plotButton = nullptr;
    wxButton* m_clearButton = nullptr;
    wxCheckBox* m_showRollbacks = nullptr;
    wxCheckBox* m_showDuplicates = nullptr;
    wxCheckBox* m_showGaps = nullptr;
    wxCheckBox* m_enablePlots = nullptr;
};
