// The replay window's analysis: a worker thread that reads a whole log
// through a request-mode replay and checks every node's timestamps for
// gaps, duplicates and rollbacks, and the per-node bookkeeping it keeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/SampleLoss.h"
#include "dll/LogSettings.h"

class ReplayDialog;
class TavorinStudio;
struct AnalysisOptions;

// The state of one node during an analysis.
struct nodeAnalysisInfo {
    unsigned nodeID = 0;
    unsigned configuredRate = 0;  // Hz; 0 until known
    // Samples seen, lost and the gaps they make: the rule the fill-loss
    // analysis counts by as well.
    tavorin::SampleLoss loss;
    std::uint64_t duplicates = 0;
    std::uint64_t rollbacks = 0;
    double lastTimestamp = 0.0;
    std::vector<std::pair<double, double>> ranges;  // the last one stays open until the summary
    tavorin::DeviceInfo deviceInfo{0UL};
    std::vector<tavorin::Sample> samples;
};

// What an analysis computes, apart from the thread that feeds it: the
// library is asked through the GUI's door for the nodes' identity and rate.
class LogAnalysis {
public:
    LogAnalysis(std::wstring path, const AnalysisOptions& options);

    void ProcessSample(unsigned key, const tavorin::Sample& sample);
    // The finding lines gathered since the last call.
    wxString TakePendingLines();
    // The summary of every node, after the file information.
    wxString CreateResults(const tavorin::LogWriterSourceInfo& sourceInfo);
    std::map<unsigned, nodeAnalysisInfo>& Nodes() { return m_nodes; }

private:
    std::wstring m_path;
    const AnalysisOptions& m_options;
    std::map<unsigned, nodeAnalysisInfo> m_nodes;
    wxString m_pending;
};

class LogAnalyzerThread : public wxThread {
public:
    // Copies, on the GUI thread, what the run needs of the settings.
    LogAnalyzerThread(TavorinStudio* mainFrame, ReplayDialog* window);

    // GUI thread; GetResults only once the thread has ended.
    wxString GetResults() const { return m_results; }
    void PauseAnalysis(bool pause) { m_paused = pause; }

protected:
    ExitCode Entry() override;

private:
    // Posts the text to the window's results field unless a stop was asked.
    void PrintLine(const wxString& text);

    ReplayDialog* m_window;
    std::wstring m_path;
    tavorin::LogReaderSettings m_readerSettings;
    LogAnalysis m_analysis;
    int m_lastProgress = -1;
    std::int64_t m_lastFlushMs = 0;
    wxString m_results;
    std::atomic<bool> m_paused{false};
};
