/*
 * Reads a log through the library's replay on a worker thread and looks for irregular timestamps
 * in each node's samples. Entry fetches batches and passes every sample to LogAnalysis, which
 * updates that node's record and gathers text lines. Those lines and the progress are posted to
 * the window through CallAfter. When the replay ends or a stop is asked, the summary is built from
 * the same records, and the samples are then handed to the window.
 */
#include "wx/files/LogAnalyzerThread.h"

#include <cmath>
#include <limits>

#include "data/Times.h"
#include "dll/LogSettings.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/files/DataFileDialogKit.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr unsigned kBatchSize = 1000;
// A paused run wakes at this interval, so it notices a resume or a stop after about 50 ms.
constexpr unsigned kPauseMilliseconds = 50;
// Finding lines are collected for at least this long, so that a bad file does not post one event
// per line.
constexpr std::int64_t kFlushMilliseconds = 1000;
// The global sampling record of a node's configuration.
constexpr unsigned kGlobalSamplingConfig = 1;

// A rate rounded to whole hertz, or 0 when it is none: a damaged file may
// give one that is not finite or does not fit.
unsigned WholeRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0) {
        return 0;
    }
    // A rate below 0.5 Hz rounds to 0 and so counts as unknown too.
    const double rounded = std::round(rate);
    // Compared as a double before the cast, because converting a value that does not fit an
    // unsigned is undefined.
    return rounded > static_cast<double>(std::numeric_limits<std::uint32_t>::max()) ? 0
                                                                                    : static_cast<unsigned>(rounded);
}

// Decimals of every time printed for a node.
int Decimals(unsigned rate) { return rate > 1000 ? 4 : 3; }

// Gives the argument the exact type %llu expects, as std::uint64_t is another type on some
// platforms.
unsigned long long Count(std::uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

// ---- The analysis ----

LogAnalysis::LogAnalysis(std::wstring path, const AnalysisOptions& options)
    : m_path(std::move(path)), m_options(options)
{
}

// Compares each sample with the one before it from the same node, not with the latest time seen.
// After a rollback the checks therefore carry on from the earlier time.
void LogAnalysis::ProcessSample(unsigned key, const tavorin::Sample& sample)
{
    nodeAnalysisInfo& node = m_nodes[key];
    const double t = sample.timestamp;
    // Tested before the sample is counted, so only a node's first sample opens its first range.
    if (node.loss.received == 0) {
        node.ranges.emplace_back(t, t);
    }
    // Counted before the rate is known: the fill-loss analysis counts every sample.
    node.loss.Count(sample);
    if (m_options.keepSamples) {
        node.samples.push_back(sample);
    }
    // Asked again for each sample until the library gives a node ID other than 0.
    if (node.nodeID == 0) {
        node.deviceInfo = GetGuiLibrary().GetDeviceInfo(m_path, key);
        node.nodeID = node.deviceInfo.GetNodeID();
    }
    if (node.configuredRate == 0) {
        const double reported = GetGuiLibrary().GetSamplingFrequency(
            m_path, key, static_cast<tavorin::ConfigType>(kGlobalSamplingConfig), 0, -1);
        if (reported > 0.0) {
            node.configuredRate = WholeRate(reported);
        }
        // A reported rate that could not be taken leaves the timestamps to tell it.
        if (node.configuredRate == 0 && node.loss.received > 1 && t > node.lastTimestamp) {
            // Two samples at 10.00 s and 10.01 s give 1 / 0.01 = 100 Hz. The time must have moved
            // forward, or the division would give a negative or infinite rate.
            node.configuredRate = WholeRate(1.0 / (t - node.lastTimestamp));
        }
        // Without a rate there is no period to judge by, so the checks are skipped. The sample is
        // already counted, and its time is kept for the next attempt.
        if (node.configuredRate == 0) {
            node.lastTimestamp = t;
            return;
        }
    }
    const int p = Decimals(node.configuredRate);
    const double period = 1.0 / node.configuredRate;
    const unsigned lost = sample.lostSamples;
    // At 100 Hz, 5 lost samples are printed as a gap of 5 * 0.01 = 0.05 s.
    if (lost > 0 && m_options.showGaps) {
        m_pending += wxString::Format("node %u: gap from %.*f to %.*f: %.*fs (%u samples)\n", node.nodeID, p,
                                      node.lastTimestamp, p, t, p, lost * period, lost);
    }
    if (node.loss.received > 1) {
        const double d = node.lastTimestamp - t;
        // Less than half a period either way counts as the same instant: at 100 Hz, anything under
        // 0.005 s. The counter rises even when the line is not shown.
        if (std::fabs(d) < 0.5 * period) {
            if (m_options.showDuplicates) {
                m_pending += wxString::Format("node %u: duplicate at %.*f\n", node.nodeID, p, node.lastTimestamp);
            }
            ++node.duplicates;
        } else if (d > 0.0) {
            wxString suffix;
            // A jump back of more than a second starts a new range: from 50.0 s to 20.0 s, the old
            // range closes at 50.0 and the next opens at 20.0. A shorter one stays in the current
            // range and gets a sample count instead; 0.05 s at 100 Hz gives 5 + 1 = 6, both ends
            // included.
            if (d > 1.0) {
                node.ranges.back().second = node.lastTimestamp;
                node.ranges.emplace_back(t, t);
            } else {
                // d is at most a second here, so the count fits.
                const long long samples = std::llround(node.configuredRate * d) + 1;
                suffix = wxString::Format(" (%lld samples)", samples);
            }
            if (m_options.showRollbacks) {
                m_pending += wxString::Format("node %u: rollback from %.*f to %.*f%s\n", node.nodeID, p,
                                              node.lastTimestamp, p, t, suffix);
            }
            ++node.rollbacks;
        }
    }
    // Must stay last, since every check above needs the previous sample's time here.
    node.lastTimestamp = t;
}

wxString LogAnalysis::TakePendingLines()
{
    wxString lines;
    // The swap empties m_pending, so each line is handed out once.
    lines.swap(m_pending);
    return lines;
}

// Meant for after the last sample, as it closes each node's open range before printing it.
wxString LogAnalysis::CreateResults(const tavorin::LogWriterSourceInfo& sourceInfo)
{
    wxString text = "\nFinal result:\nFile info:\n";
    text += wxString::Format("\tcreateDate: %s\n",
                             tavorin::utils::timeToString(static_cast<time_t>(sourceInfo.createDate), L"%F %T", true));
    text += wxString::Format("\tversionInfo: %s\n", sourceInfo.versionInfo);
    text += wxString::Format("\toriginalFilename: %s\n", sourceInfo.originalFilename);
    text += wxString::Format("\tdescription: %s\n", sourceInfo.description);
    for (auto& [key, node] : m_nodes) {
        if (!node.ranges.empty()) {
            node.ranges.back().second = node.lastTimestamp;
        }
        const int p = Decimals(node.configuredRate);
        text += wxString::Format("node %u:", node.nodeID);
        text += wxString::Format("\t%.*f%%\n", p, node.loss.Share());
        text += wxString::Format("\tlost:\t\t%llu\n", Count(node.loss.lost));
        text += wxString::Format("\tdetected:\t%llu\n", Count(node.loss.received));
        text += wxString::Format("\trollbacks:\t%llu\n", Count(node.rollbacks));
        text += wxString::Format("\tduplicates:\t%llu\n", Count(node.duplicates));
        text += wxString::Format("\tgaps:\t\t%llu\n", Count(node.loss.gaps));
        // Summed range by range, so the jump between two ranges does not count as recorded time.
        double duration = 0.0;
        for (const auto& [start, end] : node.ranges) {
            text += wxString::Format("\trange:\t\t%.*f - %.*f\n", p, start, p, end);
            duration += end - start;
        }
        text += wxString::Format("\tconfig rate:\t%uHz\n", node.configuredRate);
        // A node with a single sample has a duration of 0 and gets no detected rate, which would
        // divide by zero.
        if (duration > 0.0) {
            // Signed: rollbacks and duplicates may outnumber what was seen.
            const double counted = static_cast<double>(node.loss.lost) + static_cast<double>(node.loss.received) -
                                   1.0 - static_cast<double>(node.rollbacks) - static_cast<double>(node.duplicates);
            // One is taken off because n samples span n - 1 periods: 1001 samples over 10 s, with
            // nothing lost or repeated, give 1000 / 10 = 100 Hz.
            text += wxString::Format("\tdetected rate:\t%.2fHz\n", counted / duration);
        }
        long long minutes = 0;
        long long seconds = 0;
        // Whole seconds only where they fit; a damaged file may give an endless span.
        if (std::isfinite(duration) && std::fabs(duration) < 9.0e18) {
            // The fraction is cut off: 125.7 s becomes 125, printed as 2m5s. A span that does not
            // fit leaves both at 0.
            const long long whole = static_cast<long long>(duration);
            minutes = whole / 60;
            seconds = whole % 60;
        }
        text += wxString::Format("\tlog duration:\t%.*fs (%lldm%llds)\n", p, duration, minutes, seconds);
    }
    return text;
}

// ---- The thread ----

LogAnalyzerThread::LogAnalyzerThread(TavorinStudio* mainFrame, ReplayDialog* window)
    : wxThread(wxTHREAD_JOINABLE),
      m_window(window),
      m_path(mainFrame->GetConfig().replayLogfile.ToStdWstring()),
      m_readerSettings(m_path, 0, false, tavorin::LOG_FILE_BY_EXTENSION),
      m_analysis(m_path, window->GetAnalysisOptions())
{
    const TavorinStudioConfig& settings = mainFrame->GetConfig();
    // In lower user modes the reader keeps the validation settings it was constructed with.
    if (mainFrame->GetUserMode() > 1) {
        m_readerSettings.validateSettings.validateHeader = settings.convertValidateHeader;
        m_readerSettings.validateSettings.nodeID = settings.convertFlashNodeID;
        m_readerSettings.validateSettings.hardwareType = HardwareTypeOfDeviceIndex(settings.replayHardwareType);
    }
}

// A stop ends the loop early, yet the replay is still removed and the samples read so far are
// still summed up and handed over. Only the posted lines and the finish call are left out.
wxThread::ExitCode LogAnalyzerThread::Entry()
{
    GuiLibrary& library = GetGuiLibrary();
    if (!library.ReplayUpdate(m_readerSettings)) {
        // Said plainly: an empty summary would pass for a file without nodes.
        const wxString line = "Unable to analyse logfile (correct file type?): " + wxString(m_path);
        ReplayDialog* window = m_window;
        const std::wstring text = line.ToStdWstring();
        // Posted rather than called, so that the window's controls are touched on the GUI thread.
        window->CallAfter([window, text] { window->ReportAnalysisRefused(text); });
        if (!TestDestroy()) {
            m_window->OnAnalysisFinished();
        }
        return nullptr;
    }
    while (library.ReplayIsActive(m_path) && !TestDestroy()) {
        // A paused pass fetches nothing but still returns to the loop condition, so a stop also
        // ends a paused run.
        if (m_paused) {
            Sleep(kPauseMilliseconds);
            continue;
        }
        const auto batch = library.ReplayGetSamples(m_path, kBatchSize);
        for (const auto& [key, samples] : batch) {
            for (const tavorin::Sample& sample : samples) {
                m_analysis.ProcessSample(key, sample);
            }
        }
        const std::int64_t now = GetGuiClock().Nanoseconds() / 1000000;
        // After a flush at 5000 ms the next comes at 6001 ms at the earliest, and only once a
        // batch has been processed.
        if (now > m_lastFlushMs + kFlushMilliseconds) {
            PrintLine(m_analysis.TakePendingLines());
            m_lastFlushMs = now;
        }
        const int progress = static_cast<int>(library.ReplayGetProgress(m_path));
        // Only a changed whole value is posted, not one event per batch. The starting value of -1
        // lets a first progress of 0 through.
        if (progress != m_lastProgress && !TestDestroy()) {
            m_lastProgress = progress;
            ReplayDialog* window = m_window;
            window->CallAfter([window, progress] { window->UpdateProgress(progress); });
        }
    }
    // Sends the lines gathered since the last timed flush, which would otherwise be lost.
    PrintLine(m_analysis.TakePendingLines());
    // Read before ReplayRemove, which gives up the replay this path refers to.
    const tavorin::LogWriterSourceInfo sourceInfo = library.ReplayGetSourceInfo(m_path);
    library.ReplayRemove(m_path);
    m_results = m_analysis.CreateResults(sourceInfo);
    // Called directly on this thread, unlike the posted updates, and before the records are
    // cleared below.
    for (auto& [key, node] : m_analysis.Nodes()) {
        m_window->SetResults(key, node.samples, node.deviceInfo);
    }
    m_analysis.Nodes().clear();
    if (!TestDestroy()) {
        m_window->OnAnalysisFinished();
    }
    return nullptr;
}

void LogAnalyzerThread::PrintLine(const wxString& text)
{
    // Lines already taken from the analysis are dropped here once a stop is asked.
    if (text.empty() || TestDestroy()) {
        return;
    }
    // The window, not this object: a stop releases the thread while the call may still wait.
    ReplayDialog* window = m_window;
    // The posted call runs after this function has returned, so it carries its own copy of the
    // text.
    const std::wstring copy = text.ToStdWstring();
    window->CallAfter([window, copy] { window->PrintLine(copy, false); });
}
