/*
 * Replays a log file, either through the library at a chosen speed or through a LogAnalyzerThread
 * whose results are held per node. Input passes SaveSettings, which checks and stores it, and the
 * reader is then set up from the stored configuration. m_state decides what the start button does,
 * and UpdateGUIItems brings the controls in line after a change. m_resultsMutex guards the samples
 * and device data, m_analysisMutex the thread pointer. Stopping removes the replay from the
 * library or joins the thread, and m_stoppedSource lets the later close of a stopped replay be
 * recognised.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/files/ReplayDialog.h"

#include <algorithm>
#include <cstdint>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/infobar.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/Threads.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/GuiListener.h"
#include "wx/files/DataFileDialogKit.h"
#include "wx/files/LogAnalyzerThread.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

const char* const kReplayLabel = "Replay";
const char* const kLogWildcard = "Tavorin Log File (*.tvlog;*.csv*)|*.tvlog;*.csv*|All Files (*.*)|*.*";
// SaveSettings casts both counts to 32 bits, so this limit keeps them whole: 4294967296 would
// become 0.
constexpr std::uint64_t kLargestCount = 4294967295ULL;

// A positive decimal that fits the stored 32 bits, else nothing.
bool ParseCount(const wxString& text, std::uint64_t& value)
{
    long parsed = 0;
    // The whole text has to be a number, so "12a" fails. Zero is refused as well, because a
    // product of 0 samples per second would be stored as the value that means unlimited. On
    // failure value is left alone.
    if (!text.ToLong(&parsed, 10) || parsed <= 0 || static_cast<std::uint64_t>(parsed) > kLargestCount) {
        return false;
    }
    value = static_cast<std::uint64_t>(parsed);
    return true;
}

void PaintValidity(wxWindow* field, bool valid)
{
    // wxNullColour gives the field its default background back, and the new colour shows only once
    // the field is redrawn.
    field->SetBackgroundColour(valid ? wxNullColour : wxColour(255, 0, 0));
    field->Refresh();
}

}  // namespace

ReplayDialog::ReplayDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    {
        // Holds back events sent to this window while its layout loads. The braces end the block
        // before any handler is bound, so later events arrive normally.
        wxEventBlocker quiet(this);
        TavorinStudio::LoadDialog(this, mainFrame, "Replay");
    }
    if (GetParent() == nullptr) {
        // Without its layout the window still exists, empty.
        Create(mainFrame, wxID_ANY, "Replay");
    }
    // Only the info bar's placeholder is required here. Other controls may be missing, and the
    // methods that use them test for that themselves.
    if (!FindControls()) {
        // The initialising flag stays set: no setting change is ever taken.
        Report("Constructor");
        return;
    }
    // Has to be set before BindHandlers, which binds the stop handler to it, and
    // OnAnalysisFinished later sends its event under the same id.
    m_stopButtonId = XRCID("replay_button_stop");
    BindHandlers();
    m_infoBar.Create(this, m_placeholder);
    m_infoBar.GetBar()->Bind(wxEVT_BUTTON, &ReplayDialog::OnHideInfoBar, this, DialogInfoBar::kHideId);
    // Runs while m_initialising is still true, so the text events it raises do not write
    // half-loaded values back to the configuration.
    LoadSettings();
    InitializeTooltips();
    UpdateGUIItems();
    m_initialising = false;
}

// The thread was given a pointer to this dialog, so it has to be joined before the members go. No
// summary is printed, as the window is on its way out.
ReplayDialog::~ReplayDialog() { StopAnalysis(false); }

bool ReplayDialog::FindControls()
{
    // The layout has one placeholder at the top and one at the bottom; the setting picks which of
    // them the info bar gets. It is read once, so a later change does not move the bar of an
    // existing dialog.
    const bool onTop = m_mainFrame->GetConfig().infobarOnTop;
    m_placeholder = FindControl<wxStaticText>(
        this, onTop ? "replay_infobar_placeholder_top" : "replay_infobar_placeholder_bottom");
    m_pathField = FindControl<wxTextCtrl>(this, "replay_logfile_textbox");
    m_browseButton = FindControl<wxButton>(this, "replay_logfile_button");
    m_hardwareText = FindControl<wxStaticText>(this, "replay_hardware_text");
    m_hardware = FindControl<wxChoice>(this, "replay_hardware");
    m_rateText = FindControl<wxStaticText>(this, "replay_sampling_frequency_text");
    m_rate = FindControl<wxComboBox>(this, "replay_sampling_frequency");
    m_nodeCount = FindControl<wxComboBox>(this, "replay_nr_of_nodes");
    m_intervalText = FindControl<wxStaticText>(this, "replay_interval_text");
    m_interval = FindControl<wxSlider>(this, "replay_interval");
    m_rewriteText = FindControl<wxStaticText>(this, "replay_rewrite_log_text");
    m_rewrite = FindControl<wxCheckBox>(this, "replay_rewrite_log");
    m_startButton = FindControl<wxButton>(this, "replay_button_start");
    m_stopButton = FindControl<wxButton>(this, "replay_button_stop");
    m_closeButton = FindControl<wxButton>(this, "replay_button_close");
    m_realTime = FindControl<wxRadioButton>(this, "replay_select_realtime");
    m_analysis = FindControl<wxRadioButton>(this, "replay_select_analysis");
    m_notebook = FindControl<wxNotebook>(this, "replay_notebook");
    m_progress = FindControl<wxGauge>(this, "replay_progress");
    m_results = FindControl<wxTextCtrl>(this, "replay_analysis_results");
    m_plotButton = FindControl<wxButton>(this, "replay_analysis_button_plot");
    m_clearButton = FindControl<wxButton>(this, "replay_analysis_button_clear");
    m_showRollbacks = FindControl<wxCheckBox>(this, "replay_analysis_show_rollbacks");
    m_showDuplicates = FindControl<wxCheckBox>(this, "replay_analysis_show_duplicates");
    m_showGaps = FindControl<wxCheckBox>(this, "replay_analysis_show_gaps");
    m_enablePlots = FindControl<wxCheckBox>(this, "replay_analysis_enable_plots");
    return m_placeholder != nullptr;
}

void ReplayDialog::BindHandlers()
{
    // Handlers are bound on the dialog by id, and command events travel up from the controls, so a
    // missing control needs no special case here.
    FitOnFirstShow(*this, FirstFit::FitAsMinimum);
    Bind(wxEVT_BUTTON, &ReplayDialog::OnButtonFileSource, this, XRCID("replay_logfile_button"));
    Bind(wxEVT_TEXT, &ReplayDialog::OnChangeSettings, this, XRCID("replay_sampling_frequency"));
    Bind(wxEVT_TEXT, &ReplayDialog::OnChangeSettings, this, XRCID("replay_nr_of_nodes"));
    Bind(wxEVT_CHOICE, &ReplayDialog::OnChangeSettings, this, XRCID("replay_hardware"));
    Bind(wxEVT_SLIDER, &ReplayDialog::OnChangeSettings, this, XRCID("replay_interval"));
    Bind(wxEVT_BUTTON, &ReplayDialog::OnButtonStart, this, XRCID("replay_button_start"));
    Bind(wxEVT_BUTTON, &ReplayDialog::OnButtonStop, this, m_stopButtonId);
    Bind(wxEVT_BUTTON, &ReplayDialog::OnButtonClose, this, XRCID("replay_button_close"));
    Bind(wxEVT_RADIOBUTTON, &ReplayDialog::OnModeSelect, this, XRCID("replay_select_realtime"));
    Bind(wxEVT_RADIOBUTTON, &ReplayDialog::OnModeSelect, this, XRCID("replay_select_analysis"));
    Bind(wxEVT_BUTTON, &ReplayDialog::OnButtonPlot, this, XRCID("replay_analysis_button_plot"));
    Bind(wxEVT_BUTTON, &ReplayDialog::OnButtonClear, this, XRCID("replay_analysis_button_clear"));
    for (const char* box : {"replay_analysis_show_rollbacks", "replay_analysis_show_duplicates",
                            "replay_analysis_show_gaps", "replay_analysis_enable_plots"}) {
        Bind(wxEVT_CHECKBOX, &ReplayDialog::OnAnalysisCheckbox, this, XRCID(box));
    }
}

void ReplayDialog::Report(const char* operation) const { ReportUnavailable(m_mainFrame, kReplayLabel, operation); }

bool ReplayDialog::IsCsv() const
{
    // Judged by the stored path, not by the text in the field, so a new path counts only after
    // SaveSettings has accepted it.
    return GetFileTypeFromStr(m_mainFrame->GetConfig().replayLogfile) == tavorin::LOG_FILE_CSV;
}

// ---- Settings ----

void ReplayDialog::LoadSettings()
{
    if (m_pathField == nullptr || m_hardware == nullptr || m_rate == nullptr || m_progress == nullptr ||
        m_interval == nullptr || m_nodeCount == nullptr || m_rewrite == nullptr || m_plotButton == nullptr ||
        m_showRollbacks == nullptr || m_showDuplicates == nullptr || m_showGaps == nullptr ||
        m_enablePlots == nullptr) {
        Report("LoadSettings");
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    m_rewrite->SetValue(settings.replayRewrite);
    m_pathField->ChangeValue(settings.replayLogfile);
    // The limit keeps the cast to int from turning a large stored index negative.
    SelectStoredIndex(m_hardware, static_cast<int>(std::min<std::uint32_t>(settings.replayHardwareType, INT32_MAX)));
    // These raise text events, which the initialising flag turns away.
    m_nodeCount->SetValue(wxString::Format("%u", settings.replayNrOfNodes));
    m_rate->SetValue(wxString::Format("%u", settings.replaySamplingRate));
    // The range has to be set before the value, because a slider keeps its value within the
    // current range.
    m_interval->SetRange(1, kSliderMaximum);
    // The slider's right end stands for unlimited, which is stored as 0. A stored speed above
    // kSliderMaximum also shows at the right end, but its stored value is not changed by that.
    m_interval->SetValue(settings.replaySamplesPerSec == 0
                             ? kSliderMaximum
                             : static_cast<int>(std::min<std::uint32_t>(settings.replaySamplesPerSec, kSliderMaximum)));
    m_progress->SetValue(0);
    m_showRollbacks->SetValue(settings.replayShowRollbacks);
    m_showDuplicates->SetValue(settings.replayShowDuplicates);
    m_showGaps->SetValue(settings.replayShowGaps);
    m_enablePlots->SetValue(settings.replayEnableAnalysisPlots);
    CopyAnalysisOptions();
    // OnModeSelect ignores the event and asks the radio button itself, so this only brings the
    // notebook page in line with the button's present state.
    wxCommandEvent select(wxEVT_RADIOBUTTON, XRCID("replay_select_realtime"));
    OnModeSelect(select);
}

void ReplayDialog::InitializeTooltips()
{
    wxWindow* const controls[] = {m_pathField,   m_browseButton,  m_hardware,       m_rate,           m_nodeCount,
                                  m_interval,    m_rewrite,       m_startButton,    m_stopButton,     m_closeButton,
                                  m_plotButton,  m_clearButton,   m_showRollbacks,  m_showDuplicates, m_showGaps,
                                  m_enablePlots};
    // All controls are tested before the first tooltip is set, so either every one gets its
    // tooltip or none does.
    for (const wxWindow* control : controls) {
        if (control == nullptr) {
            Report("InitializeTooltips");
            return;
        }
    }
    m_pathField->SetToolTip("Select a logfile to replay.");
    m_browseButton->SetToolTip("Browse the filesystem.");
    m_hardware->SetToolTip(
        "CSV only: Select the hardware type of the nodes used for the logfile (used for tracker).");
    m_rate->SetToolTip("Update Read Interval to match this sampling rate.");
    m_nodeCount->SetToolTip("Update Read Interval to match this number of nodes.");
    m_interval->SetToolTip("Number of samples to read per second.");
    m_rewrite->SetToolTip(
        "CSV only: Rewrite the logfile to a new file, adding '-replay' to the end of the filename.\n"
        "Orientation (quaternions and Euler angles) is recalculated and added to the file).");
    m_startButton->SetToolTip("Start a replay.");
    m_stopButton->SetToolTip("Stop the current replay.");
    m_closeButton->SetToolTip("Close this dialog.");
    m_plotButton->SetToolTip("Show a plot with the results.");
    m_clearButton->SetToolTip("Clear the results area and all collected information.");
    m_showRollbacks->SetToolTip("Show rollbacks during analysis.");
    m_showDuplicates->SetToolTip("Show duplicate timestamps during analysis.");
    m_showGaps->SetToolTip("Show gaps during analysis.");
    m_enablePlots->SetToolTip("After analysis, show all the sample data in the plots.");
}

// Checks the path, rate and node count and stores the settings only if all three are valid. The
// flags tell which control sets the reading speed: the slider, the product of rate and node count,
// or, with both false, neither, so that the stored speed stays. A false result means the
// configuration is unchanged and, if the controls exist, the info bar lists each problem.
bool ReplayDialog::SaveSettings(bool sliderChanged, bool rateOrCountChanged)
{
    if (m_pathField == nullptr || m_hardware == nullptr || m_rate == nullptr || m_nodeCount == nullptr ||
        m_interval == nullptr || m_rewrite == nullptr) {
        Report("SaveSettings");
        return false;
    }
    // Removes the message of an earlier check, which would otherwise remain after the input has
    // been corrected.
    m_infoBar.Dismiss();
    wxString message;
    const wxString path = m_pathField->GetValue();
    const bool pathValid = wxFileName::FileExists(path);
    PaintValidity(m_pathField, pathValid);
    if (!pathValid) {
        message += "File does not exists!\n";
    }
    std::uint64_t rate = 0;
    const bool rateValid = ParseCount(m_rate->GetValue(), rate);
    PaintValidity(m_rate, rateValid);
    if (!rateValid) {
        message += "Invalid sampling rate!\n";
    }
    std::uint64_t count = 0;
    const bool countValid = ParseCount(m_nodeCount->GetValue(), count);
    PaintValidity(m_nodeCount, countValid);
    if (!countValid) {
        message += "Invalid number of nodes!\n";
    }
    // The tests above do not stop at the first failure, so one message names all bad fields and
    // each gets its own colour.
    if (!pathValid || !rateValid || !countValid) {
        ShowInfoBar(message, wxICON_ERROR);
        return false;
    }

    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    std::uint32_t samplesPerSec = settings.replaySamplesPerSec;
    if (sliderChanged) {
        const int position = m_interval->GetValue();
        // The right end of the slider means unlimited and becomes 0. Any position below it is
        // taken as the speed itself, so 500 is stored as 500.
        samplesPerSec = position >= m_interval->GetMax() ? 0 : static_cast<std::uint32_t>(std::max(position, 0));
    }
    if (rateOrCountChanged) {
        // Both factors fit 32 bits, so their product fits 64.
        const std::uint64_t product = std::min<std::uint64_t>(rate * count, kMaxSamplesPerSec);
        // A rate of 100 with 17 nodes gives 1700 samples per second. The full value is stored even
        // if the slider ends lower, as the slider is only a display of it here.
        samplesPerSec = static_cast<std::uint32_t>(product);
        m_interval->SetValue(static_cast<int>(std::min<std::uint64_t>(product, m_interval->GetMax())));
    }
    const int selection = m_hardware->GetSelection();
    // UpdateGUIItems selects the last entry for files that are not CSV. Storing that would
    // overwrite the hardware type chosen for CSV files, so the last entry, like no selection,
    // leaves the stored index alone. With 5 entries, indices 0 to 4, index 4 is not stored.
    const bool lastEntry = selection == wxNOT_FOUND || static_cast<unsigned>(selection) + 1 == m_hardware->GetCount();
    settings.replayLogfile = path;
    if (!lastEntry) {
        settings.replayHardwareType = static_cast<std::uint32_t>(selection);
    }
    settings.replaySamplesPerSec = samplesPerSec;
    settings.replayNrOfNodes = static_cast<std::uint32_t>(count);
    settings.replaySamplingRate = static_cast<std::uint32_t>(rate);
    settings.replayRewrite = m_rewrite->GetValue();
    return true;
}

void ReplayDialog::ShowInfoBar(const wxString& message, int flags) { m_infoBar.Show(message, flags); }

// Derives the controls' state from m_state, the stored settings and the held samples, so it has to
// run after a change to any of them. It locks m_resultsMutex, which is not recursive, so a caller
// must not hold that lock.
void ReplayDialog::UpdateGUIItems()
{
    if (m_pathField == nullptr || m_browseButton == nullptr || m_hardwareText == nullptr || m_hardware == nullptr ||
        m_rateText == nullptr || m_rate == nullptr || m_rewriteText == nullptr || m_rewrite == nullptr ||
        m_intervalText == nullptr || m_interval == nullptr || m_startButton == nullptr || m_stopButton == nullptr ||
        m_plotButton == nullptr || m_realTime == nullptr || m_analysis == nullptr) {
        Report("UpdateGUIItems");
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const bool stopped = m_state == REPLAY_STOPPED;
    const bool csv = IsCsv();
    m_pathField->Enable(stopped);
    m_browseButton->Enable(stopped);
    m_hardwareText->Enable(csv);
    m_hardware->Enable(csv);
    if (csv) {
        // Brings back the stored type after a file of another kind had moved the choice to its
        // last entry.
        SelectStoredIndex(m_hardware,
                          static_cast<int>(std::min<std::uint32_t>(settings.replayHardwareType, INT32_MAX)));
    } else {
        // Shows the last entry for files that are not CSV. An empty choice gives -1, which is
        // wxNOT_FOUND and selects nothing.
        m_hardware->SetSelection(static_cast<int>(m_hardware->GetCount()) - 1);
    }
    m_rewriteText->Enable(csv);
    m_rewrite->Enable(csv && stopped);
    static const char* const kStartLabels[] = {"Start", "Pause", "Resume"};
    static const char* const kStartTips[] = {"Start a replay.", "Pause the current replay.",
                                             "Resume the current replay."};
    // m_state is the index into both arrays, so the states have to keep the values 0, 1 and 2 in
    // the order stopped, running, paused.
    m_startButton->SetLabel(kStartLabels[m_state]);
    m_startButton->SetToolTip(kStartTips[m_state]);
    m_stopButton->Enable(!stopped);
    bool haveSamples = false;
    {
        // Held only for the test, so the lock is free again before the main window is called
        // below.
        std::lock_guard<std::mutex> hold(m_resultsMutex);
        haveSamples = !m_resultSamples.empty();
    }
    m_plotButton->Enable(stopped && haveSamples);
    m_realTime->Enable(stopped);
    m_analysis->Enable(stopped);
    const std::uint32_t samplesPerSec = settings.replaySamplesPerSec;
    // Above 1000000 the division in UpdateLogReader yields an interval of 0, the same as for
    // unlimited, so both show the infinity sign.
    const wxString rate = samplesPerSec == 0 || samplesPerSec > 1000000 ? wxString(L"\u221E")
                                                                        : wxString::Format("%u", samplesPerSec);
    m_intervalText->SetLabel("Read Interval\n" + rate + " samples/s");
    Refresh();
    m_mainFrame->UpdateToggleButtons();
}

// ---- Questions of the main window ----

wxString ReplayDialog::GetLogFile() const { return "log:" + m_mainFrame->GetConfig().replayLogfile; }

bool ReplayDialog::IsRealTime() const
{
    if (m_realTime == nullptr) {
        Report("IsRealTime");
        // Without the radio button the dialog counts as replaying in real time, so no analysis is
        // started.
        return true;
    }
    return m_realTime->GetValue();
}

unsigned ReplayDialog::GetHardwareType() const
{
    // The configuration holds the index of an entry in the choice, not the hardware type itself,
    // hence the conversion.
    return HardwareTypeOfDeviceIndex(m_mainFrame->GetConfig().replayHardwareType);
}

tavorin::DeviceInfo ReplayDialog::GetDeviceInfo(unsigned addressingID) const
{
    tavorin::DeviceInfo info(0UL);
    {
        // The entry is copied under the lock, so the returned value does not depend on the map
        // once the lock is released.
        std::lock_guard<std::mutex> hold(m_resultsMutex);
        if (const auto found = m_resultDeviceInfo.find(addressingID); found != m_resultDeviceInfo.end()) {
            info = found->second;
        }
    }
    // If the results hold no usable device data for a node of a CSV file, the asked id serves as
    // the serial number and the hardware type chosen in the dialog as its type. For other files
    // the empty info is returned as it is.
    if (IsCsv() && (info.GetNodeID() == 0 || info.hardwareID == 0)) {
        info.serialNr = addressingID;
        info.hardwareID = static_cast<tavorin::ServiceHardwareTypeID>(GetHardwareType());
    }
    return info;
}

// ---- Showing and the plain handlers ----

void ReplayDialog::OnButtonClose(wxCommandEvent& /*event*/) { Hide(); }

void ReplayDialog::OnHideInfoBar(wxCommandEvent& /*event*/) { m_infoBar.Dismiss(); }

void ReplayDialog::OnModeSelect(wxCommandEvent& /*event*/)
{
    if (m_notebook == nullptr) {
        Report("OnModeSelect");
        return;
    }
    // ChangeSelection switches the page without raising page change events, which SetSelection
    // would.
    m_notebook->ChangeSelection(IsRealTime() ? 0 : 1);
}

void ReplayDialog::OnButtonFileSource(wxCommandEvent& /*event*/)
{
    if (m_pathField == nullptr) {
        Report("OnButtonFileSource");
        return;
    }
    const wxFileName current(m_pathField->GetValue());
    wxFileDialog chooser(this, "Open file...", current.GetPath(), current.GetFullName(), kLogWildcard,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    SetFilterIndexFromName(chooser, current.GetFullName());
    if (chooser.ShowModal() == wxID_OK) {
        // No text event is raised here, so the path is stored by the SaveSettings call below.
        m_pathField->ChangeValue(chooser.GetPath());
        PaintValidity(m_pathField, true);
    }
    // Runs after a cancelled choice too, which checks the path again. Both flags are false, so
    // picking a file leaves the reading speed as it was.
    SaveSettings(false, false);
    UpdateGUIItems();
}

void ReplayDialog::CopyAnalysisOptions()
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    m_options.showRollbacks = settings.replayShowRollbacks;
    m_options.showDuplicates = settings.replayShowDuplicates;
    m_options.showGaps = settings.replayShowGaps;
    m_options.keepSamples = settings.replayEnableAnalysisPlots;
}

void ReplayDialog::OnAnalysisCheckbox(wxCommandEvent& /*event*/)
{
    if (m_showRollbacks == nullptr || m_showDuplicates == nullptr || m_showGaps == nullptr ||
        m_enablePlots == nullptr) {
        Report("OnAnalysisCheckbox");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    settings.replayShowRollbacks = m_showRollbacks->GetValue();
    settings.replayShowDuplicates = m_showDuplicates->GetValue();
    settings.replayShowGaps = m_showGaps->GetValue();
    settings.replayEnableAnalysisPlots = m_enablePlots->GetValue();
    // Brings m_options up to date at once, so it also follows a box ticked while an analysis is
    // under way.
    CopyAnalysisOptions();
}

// ---- Results ----

void ReplayDialog::PrintLine(const wxString& text, bool clear)
{
    if (m_results == nullptr) {
        Report("PrintLine");
        return;
    }
    // When clear is set the text is ignored, so callers pass an empty one.
    if (clear) {
        m_results->Clear();
    } else {
        m_results->AppendText(text);
    }
}

void ReplayDialog::UpdateProgress(int percent)
{
    if (m_progress == nullptr) {
        Report("UpdateProgress");
        return;
    }
    // Keeps the value within the gauge's range, as wxGauge does not accept a position outside it.
    m_progress->SetValue(std::clamp(percent, 0, m_progress->GetRange()));
}

// Takes the samples by swapping, which avoids a copy: the caller's vector ends up with what the
// node held before. An empty vector leaves earlier samples in place, while the device data is
// replaced in either case.
void ReplayDialog::SetResults(unsigned node, std::vector<tavorin::Sample>& samples, const tavorin::DeviceInfo& info)
{
    std::lock_guard<std::mutex> hold(m_resultsMutex);
    if (!samples.empty()) {
        m_resultSamples[node].swap(samples);
    }
    m_resultDeviceInfo.insert_or_assign(node, info);
}

void ReplayDialog::OnAnalysisFinished()
{
    // Queues a press of the stop button instead of stopping directly. wxQueueEvent may be called
    // from another thread, and the main thread then joins the analysis in StopAnalysis, which a
    // thread could not do for itself.
    wxQueueEvent(this, new wxCommandEvent(wxEVT_BUTTON, m_stopButtonId));
}

void ReplayDialog::ReportAnalysisRefused(const wxString& text)
{
    PrintLine(text + "\n", false);
    m_mainFrame->AddLog(LOGLEVEL_ERROR, text);
}

std::map<unsigned, std::vector<tavorin::Sample>> ReplayDialog::GetResultSamples() const
{
    // The copy is made while the lock is held, so the caller can work on it for as long as it
    // likes without blocking SetResults.
    std::lock_guard<std::mutex> hold(m_resultsMutex);
    return m_resultSamples;
}

void ReplayDialog::OnButtonPlot(wxCommandEvent& /*event*/)
{
    {
        // The lock ends before CallAfter; GetResultSamples takes it again when the queued call
        // runs.
        std::lock_guard<std::mutex> hold(m_resultsMutex);
        if (m_resultSamples.empty()) {
            return;
        }
    }
    // Read when the call runs, as the samples may be cleared meanwhile.
    CallAfter([this] {
        const std::map<unsigned, std::vector<tavorin::Sample>> samples = GetResultSamples();
        if (!samples.empty()) {
            m_mainFrame->PlotSamples(GetLogFile(), samples);
        }
    });
}

void ReplayDialog::OnButtonClear(wxCommandEvent& /*event*/)
{
    PrintLine(wxString(), true);
    {
        // The braces release the lock before UpdateGUIItems, which locks the same mutex and would
        // otherwise block for good.
        std::lock_guard<std::mutex> hold(m_resultsMutex);
        m_resultSamples.clear();
    }
    UpdateGUIItems();
}

// ---- Starting, pausing and stopping ----

void ReplayDialog::OnButtonStart(wxCommandEvent& event)
{
    if (m_pathField == nullptr) {
        Report("OnButtonStart");
        return;
    }
    // The event may carry a file to replay; a press of the button carries none.
    const wxString file = event.GetString();
    if (!file.empty() && (file != m_mainFrame->GetConfig().replayLogfile || m_state != REPLAY_STOPPED)) {
        wxCommandEvent stop;
        // Stopping comes before the new path is stored, because Stop removes the replay by the
        // stored path. It also leaves m_state stopped, so the code below starts the new file
        // instead of pausing.
        OnButtonStop(stop);
        m_pathField->ChangeValue(file);
    }
    if (SaveSettings(false, false)) {
        if (IsRealTime()) {
            // One button serves for start, pause and resume: running turns to paused, and both
            // other states turn to running.
            UpdateLogReader(m_state == REPLAY_RUNNING ? REPLAY_PAUSED : REPLAY_RUNNING);
        } else {
            StartAnalysis();
        }
    }
    UpdateGUIItems();
}

// Hands the stored settings to the library's reader and takes on newState if the library accepts
// them. It serves to start, pause and resume, and also to pass on changed settings when called
// with the present state. Stopped is turned away at once, as ending a replay is the work of Stop.
void ReplayDialog::UpdateLogReader(ReplayState_t newState)
{
    if (newState == REPLAY_STOPPED) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const wxString path = settings.replayLogfile;
    const std::uint32_t samplesPerSec = settings.replaySamplesPerSec;
    // Testing for 0 avoids a division by zero and gives unlimited speed an interval of 0.
    // Otherwise the division rounds down: 1700 samples per second give 588.
    const std::uint32_t interval = samplesPerSec == 0 ? 0 : 1000000 / samplesPerSec;
    tavorin::LogReaderSettings reader(path.ToStdWstring(), interval, newState == REPLAY_RUNNING,
                                      tavorin::LOG_FILE_BY_EXTENSION);
    reader.writeReplay = settings.replayRewrite;
    // In lower user modes the validation settings keep what the LogReaderSettings constructor gave
    // them.
    if (m_mainFrame->GetUserMode() > 1) {
        reader.validateSettings.validateHeader = settings.convertValidateHeader;
        reader.validateSettings.nodeID = settings.convertFlashNodeID;
        reader.validateSettings.hardwareType = GetHardwareType();
    }
    GuiLibrary& library = GetGuiLibrary();
    // The library calls every listener it holds; an empty one would end the program.
    const std::shared_ptr<tavorin::StreamListener> listeners[] = {
        m_mainFrame->GetGuiListener(), m_mainFrame->GetTcpListener(), library.FFTGetListener()};
    for (const auto& listener : listeners) {
        if (listener) {
            library.ReplayAddListener(listener, path.ToStdWstring());
        }
    }
    // Kept so that the first start can be told from a resume or a change of settings once m_state
    // has been overwritten.
    const ReplayState_t previous = m_state;
    // On refusal m_state is left as it was, so the start button still matches what the reader was
    // doing.
    if (!library.ReplayUpdate(reader)) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to replay logfile (correct file type?): " + path);
        return;
    }
    m_state = newState;
    if (previous == REPLAY_STOPPED) {
        // A close that never came (the reader had ended) is not this replay's.
        if (m_stoppedSource == GetLogFile()) {
            // If it stayed, OnSerialUpdate would take the end of this new replay for the old one
            // and leave the dialog in the running state.
            m_stoppedSource.clear();
        }
        {
            std::lock_guard<std::mutex> hold(m_resultsMutex);
            // Device data of an earlier run would otherwise answer GetDeviceInfo for nodes of this
            // file.
            m_resultDeviceInfo.clear();
        }
        // The counterpart is in Stop, which sets the same key to not connected.
        settings.portStates["log:" + path] = PORT_OPEN;
        ConnectionInfo info;
        info.portName = "log:" + path;
        info.connectionType = 4;
        info.portKind = 0;
        m_mainFrame->SelectConnection(info, true);
    }
}

void ReplayDialog::OnChangeSettings(wxCommandEvent& event)
{
    if (m_initialising) {
        return;
    }
    const int id = event.GetId();
    const bool slider = id == XRCID("replay_interval");
    const bool rateOrCount = id == XRCID("replay_sampling_frequency") || id == XRCID("replay_nr_of_nodes");
    // Only the slider, the rate and the node count affect the speed. A change of hardware type
    // passes two false flags and keeps it.
    SaveSettings(slider, rateOrCount);
    if (IsRealTime()) {
        // Passing the present state keeps a running replay running and a paused one paused while
        // the new settings reach the reader. When stopped, the call does nothing.
        UpdateLogReader(m_state);
    }
    UpdateGUIItems();
}

void ReplayDialog::StartAnalysis()
{
    // Held through the whole start, so StopAnalysis cannot join or drop the thread while it is
    // being set up.
    wxMutexLocker hold(m_analysisMutex);
    // A thread that exists has not been stopped yet, so the button pauses or resumes it instead of
    // starting a second one.
    if (m_analysisThread) {
        const bool pause = m_state == REPLAY_RUNNING;
        m_state = pause ? REPLAY_PAUSED : REPLAY_RUNNING;
        m_analysisThread->PauseAnalysis(pause);
        return;
    }
    PrintLine(wxString(), true);
    UpdateProgress(0);
    {
        std::lock_guard<std::mutex> results(m_resultsMutex);
        // Empties the results before the new thread exists, so nothing from the previous analysis
        // mixes with what it delivers.
        m_resultSamples.clear();
        m_resultDeviceInfo.clear();
    }
    m_mainFrame->RemoveDeviceInfo(m_mainFrame->GetConfig().replayLogfile);
    CopyAnalysisOptions();
    m_analysisThread = std::make_shared<LogAnalyzerThread>(m_mainFrame, this);
    // If m_createThread is set it takes the place of Create, and its result is judged in the same
    // way.
    const wxThreadError created = m_createThread ? m_createThread(*m_analysisThread) : m_analysisThread->Create();
    wxThreadError ran = wxTHREAD_NO_ERROR;
    if (created == wxTHREAD_NO_ERROR) {
        // The priority can be set only once the thread has been created, and is set before Run so
        // that it applies from the start.
        m_analysisThread->SetPriority(WXTHREAD_MIN_PRIORITY);
        tavorin::utils::setThreadName(static_cast<unsigned long>(m_analysisThread->GetId()), L"LogAnalyzer");
        ran = m_analysisThread->Run();
        if (ran != wxTHREAD_NO_ERROR) {
            // A created thread that never ran still has to end and be joined.
            m_analysisThread->Delete();
            m_analysisThread->Wait();
        }
    }
    if (created != wxTHREAD_NO_ERROR || ran != wxTHREAD_NO_ERROR) {
        // An existing pointer means a live analysis to StartAnalysis, so it has to be dropped for
        // the next press to try again.
        m_analysisThread.reset();
        TAVORIN_LOG(-1, (created != wxTHREAD_NO_ERROR ? L"Unable to create thread: error=" : L"Unable to run thread: error=")
                            << static_cast<int>(created != wxTHREAD_NO_ERROR ? created : ran));
        // Not marked running: no thread exists that could ever stop it.
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to start the log analysis.");
        return;
    }
    // This cannot overwrite the stop of a very short analysis, because the event queued by
    // OnAnalysisFinished is handled only after the present handler has returned.
    m_state = REPLAY_RUNNING;
}

void ReplayDialog::StopAnalysis(bool appendSummary)
{
    wxMutexLocker hold(m_analysisMutex);
    // With no thread there is nothing to join, so stopping twice, or destroying the dialog after a
    // stop, does no harm.
    if (!m_analysisThread) {
        return;
    }
    m_analysisThread->Delete();
    // Delete leaves a thread that had already ended unjoined.
    m_analysisThread->Wait();
    if (appendSummary) {
        // Read only after the join, so the thread can no longer be changing its results, and
        // before the reset that gives up the pointer.
        PrintLine(m_analysisThread->GetResults(), false);
    }
    m_analysisThread.reset();
}

void ReplayDialog::OnButtonStop(wxCommandEvent& /*event*/) { Stop(true); }

// Ends the replay or analysis and returns the dialog to the stopped state. byUser is true for the
// stop button and for the event that ends an analysis, and false when the reader has closed on its
// own; it decides whether a real-time stop is logged here with its percentage.
void ReplayDialog::Stop(bool byUser)
{
    if (IsRealTime()) {
        if (byUser && m_state != REPLAY_STOPPED && m_progress != nullptr) {
            // Set before ReplayRemove, so that the close caused by the removal is already known to
            // OnSerialUpdate and is not reported as a finished replay. Mid(4) below cuts off the
            // leading "log:".
            m_stoppedSource = GetLogFile();
            m_mainFrame->AddLog(LOGLEVEL_OK, wxString::Format("Replay of '%s' stopped at %d%%.",
                                                              m_stoppedSource.Mid(4), m_progress->GetValue()));
        }
        TavorinStudioConfig& settings = m_mainFrame->GetConfig();
        GetGuiLibrary().ReplayRemove(settings.replayLogfile.ToStdWstring());
        settings.portStates["log:" + settings.replayLogfile] = PORT_NOT_CONNECTED;
    } else {
        // Joins the thread first, so the plot that follows is drawn from complete results. Without
        // samples OnButtonPlot does nothing.
        StopAnalysis(true);
        wxCommandEvent plot;
        OnButtonPlot(plot);
    }
    // Set only after the steps above, as the log message depends on the old state, and before
    // UpdateGUIItems, which reads the new one.
    m_state = REPLAY_STOPPED;
    UpdateGUIItems();
}

// ---- The main window's events ----

void ReplayDialog::OnSerialUpdate(const wxString& port, bool open, bool /*selectionChanged*/, bool /*stateChanged*/)
{
    if (open) {
        return;
    }
    // Has to be tested before the comparison with GetLogFile, since the stopped source usually
    // still equals the stored log file and would then be stopped again.
    if (port == m_stoppedSource) {
        // The close of a replay the user stopped: said when it was stopped.
        m_stoppedSource.clear();
        return;
    }
    if (port != GetLogFile()) {
        return;
    }
    // Logged before Stop, which resets m_state. An analysis gets no such line.
    if (m_state != REPLAY_STOPPED && IsRealTime()) {
        m_mainFrame->AddLog(LOGLEVEL_OK, wxString::Format("Replay of '%s' finished.", port.Mid(4)));
    }
    Stop(false);
}

void ReplayDialog::OnProgressUpdate(const wxString& port, unsigned /*node*/, int percent, const wxString& /*text*/)
{
    // A stopped replay's reader reports 100% as it closes.
    if (port == GetLogFile() && m_state != REPLAY_STOPPED) {
        UpdateProgress(percent);
    }
}

// Tells whether this dialog reports the end of the source itself, following the same two cases as
// OnSerialUpdate. The answer for a given close has to be asked before OnSerialUpdate handles it,
// because that clears m_stoppedSource or sets m_state to stopped, after which the result is false.
bool ReplayDialog::TellsEndOf(const wxString& source) const
{
    return source == m_stoppedSource || (m_state != REPLAY_STOPPED && source == GetLogFile());
}
