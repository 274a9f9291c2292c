/*
 * Works off a queue of log files whose missing samples the library fetches over a port, one file
 * at a time. A start validates the settings and appends items; a one-shot timer, armed again while
 * items remain, shows pending messages, handles cancels and moves the front item on towards done.
 * Progress calls touch only the front item: they paint its rows, collect its messages and mark it
 * done. The tick after that stops the library's job, starts the export if wanted and removes the
 * item. Settings live in the frame's config and are sent to the library from there.
 */
#include "wx/files/FillLossDialog.h"

#include <algorithm>
#include <cmath>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/regex.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "dll/StreamListener.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/controls/PiecesBar.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/DataFileDialogKit.h"
#include "wx/files/FillLossPopup.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

const char* const kLabel = "FillLossDialog";
const char* const kLogWildcard = "Tavorin Log File (*.tvlog*)|*.tvlog*;*.TVLOG*|All Files (*.*)|*.*";
// PortEntryText joins port and device name with this, and SelectedPort cuts at the first one, so
// "COM3 - Dongle" reads back as "COM3".
const char* const kPortSeparator = " - ";
const char* const kPiecesTooltip =
    "This bar shows the filling-in samples progress.\n\nBlue (dark): no samples missing.\nBlue (light): some "
    "samples missing.\nWhite: all samples missing.\nRed: unable to fill-in missing samples.\nGreen: missing samples "
    "merged into log file.";
// The library keeps the slot count in one byte; 0 leaves the network's count.
constexpr long long kLargestSlots = 255;
// The largest number 32 unsigned bits hold, so the cast in ParseSetting cannot wrap.
constexpr long long kLargestFlashDiff = 4294967295LL;

// A whole decimal from 0 to `largest`, else nothing: a value the library
// would cut short is refused like text that is no number.
bool ParseSetting(const wxString& text, long long largest, std::uint32_t& value)
{
    long long parsed = 0;
    // The output is written only on success, so a half-typed field leaves the caller's last good
    // number alone. With a largest of 255, "256", "-1", "12a" and an empty text are all refused,
    // while "0" passes.
    if (!text.ToLongLong(&parsed, 10) || parsed < 0 || parsed > largest) {
        return false;
    }
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

// Turns an sRGB channel into linear light, still on a scale of 0 to 255 and cut to a whole number:
// 139 becomes 65 and 34 becomes 4.
int LinearChannel(unsigned char channel)
{
    double x = channel / 255.0;
    x = x > 0.04045 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92;
    return static_cast<int>(x * 255);
}

wxColour InverseSrgbCompanding(const wxColour& colour)
{
    return wxColour(LinearChannel(colour.Red()), LinearChannel(colour.Green()), LinearChannel(colour.Blue()), 255);
}

// The way back from LinearChannel. Both cut fractions off, so a round trip can lose a step: 139
// goes to 65 and returns as 138.
int CompandedChannel(int channel)
{
    double x = channel / 255.0;
    x = x > 0.0031308 ? 1.055 * std::pow(x, 1 / 2.4) - 0.055 : 12.92 * x;
    return static_cast<int>(x * 255);
}

wxString NameOf(const wxFileName& file) { return file.GetFullName(); }

// Digits with an optional sign.
bool IsNumberText(const wxString& text)
{
    // Anchored at both ends, so "12 samples" is not a number. The length is not limited, so a
    // match can still be too large for a long; OnProgressUpdateAnalyze deals with that.
    static const wxRegEx number("^[+-]?[0-9]+$");
    return number.Matches(text);
}

}  // namespace

FillLossDialog::FillLossDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    // Setting the owner also gives the timer its id, which BindHandlers reads, so this has to come
    // before it.
    m_timer.SetOwner(this);
    TavorinStudio::LoadDialog(this, mainFrame, "FillLoss");
    if (GetParent() == nullptr) {
        // Without its layout the window still exists, empty.
        Create(mainFrame, wxID_ANY, "FillLoss");
    }
    // Leaving here means no handlers, no popup and no pieces bar, so CreateFillLossItem and the
    // progress methods test for them before use.
    if (!FindControls()) {
        Report("Constructor");
        return;
    }
    BindHandlers();
    m_popup = std::make_shared<FillLossPopup>(mainFrame, this);

    m_piecesBar = new wxPiecesBar(m_progressPanel, wxID_ANY);
    m_piecesBar->SetToolTip(kPiecesTooltip);
    m_progressPanel->GetSizer()->Add(m_piecesBar, 1, wxEXPAND);

    const wxSize iconSize(16, 16);
    // The layout handler gives a bitmap button no label.
    m_convertSettings->SetLabel("Export settings...");
    m_convertSettings->SetBitmap(TavorinStudio::GetBitmapBundle("preferences-system-4", iconSize, false));
    m_convertSettings->SetBitmapDisabled(TavorinStudio::GetBitmapBundle("preferences-system-4", iconSize, true));
    m_convertSettings->SetBitmapPosition(wxLEFT);

    // A fill's account can be far wider than the screen: the status line
    // never sets the window's width (the layout cuts it with an ellipsis;
    // the Details hold it whole).
    if (m_status != nullptr) {
        m_status->SetMinSize(wxSize(1, -1));
    }

    // Held in linear light because calculateQualityColour mixes them there and converts only the
    // result back. The green (34, 139, 34) is stored as (4, 65, 4).
    m_goodColour = InverseSrgbCompanding(wxColour(34, 139, 34));
    m_badColour = InverseSrgbCompanding(wxColour(220, 20, 60));

    GetSizer()->Fit(this);
    Layout();
    // The config fills the controls first and then goes to the library, so the window and the
    // library start from the same values.
    LoadSettings();
    SendLibrarySettings();
    m_statusList->InsertColumn(0, "Time", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
    m_statusList->InsertColumn(1, "Message", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
    UpdateFillLossGUIItems();
    InitializeTooltips();
}

FillLossDialog::~FillLossDialog() = default;

bool FillLossDialog::FindControls()
{
    m_sourceBox = FindControl<wxTextCtrl>(this, "fill_loss_expert_source");
    m_sourceButton = FindControl<wxButton>(this, "fill_loss_expert_source_button");
    m_sourceLabel = FindControl<wxStaticText>(this, "fill_loss_source");
    m_port = FindControl<wxChoice>(this, "fill_loss_expert_port");
    m_convert = FindControl<wxCheckBox>(this, "fill_loss_expert_convert");
    m_convertSettings = FindControl<wxBitmapButton>(this, "fill_loss_expert_convert_settings");
    m_backup = FindControl<wxCheckBox>(this, "fill_loss_expert_backup");
    m_slots = FindControl<wxTextCtrl>(this, "fill_loss_expert_slots");
    m_flashDiff = FindControl<wxTextCtrl>(this, "fill_loss_expert_flash_diff");
    m_startButton = FindControl<wxButton>(this, "fill_loss_start");
    m_stopButton = FindControl<wxButton>(this, "fill_loss_stop");
    m_closeButton = FindControl<wxButton>(this, "fill_loss_close");
    m_status = FindControl<wxStaticText>(this, "fill_loss_status");
    m_statusList = FindControl<wxListCtrl>(this, "fill_loss_status_list");
    m_statusScroll = FindControl<wxCheckBox>(this, "fill_loss_status_scroll");
    m_statusCopy = FindControl<wxButton>(this, "fill_loss_status_copy");
    m_statusClear = FindControl<wxButton>(this, "fill_loss_status_clear");
    m_progressPanel = FindControl<wxScrolledWindow>(this, "fill_loss_progressbar_panel");
    // Required are the controls that the constructor and LoadSettings use without a check. The
    // others, such as the stop button or the status line, may be null, and each method that needs
    // one tests it and logs its own name.
    return m_convert != nullptr && m_backup != nullptr && m_slots != nullptr && m_flashDiff != nullptr &&
           m_port != nullptr && m_statusList != nullptr && m_progressPanel != nullptr &&
           m_progressPanel->GetSizer() != nullptr && m_convertSettings != nullptr;
}

void FillLossDialog::BindHandlers()
{
    Bind(wxEVT_CLOSE_WINDOW, &FillLossDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &FillLossDialog::OnButtonClose, this, XRCID("fill_loss_close"));
    Bind(wxEVT_BUTTON, &FillLossDialog::OnButtonFillLossSource, this, XRCID("fill_loss_expert_source_button"));
    Bind(wxEVT_BUTTON, &FillLossDialog::OnButtonFillLossStart, this, XRCID("fill_loss_start"));
    Bind(wxEVT_BUTTON, &FillLossDialog::OnButtonFillLossStop, this, XRCID("fill_loss_stop"));
    Bind(wxEVT_BUTTON, &FillLossDialog::OnButtonStatusClear, this, XRCID("fill_loss_status_clear"));
    Bind(wxEVT_BUTTON, &FillLossDialog::OnButtonStatusCopy, this, XRCID("fill_loss_status_copy"));
    Bind(wxEVT_BUTTON, &FillLossDialog::OnButtonExportSettings, this, XRCID("fill_loss_expert_convert_settings"));
    Bind(wxEVT_CHECKBOX, &FillLossDialog::OnCheckBackup, this, XRCID("fill_loss_expert_backup"));
    Bind(wxEVT_TEXT, &FillLossDialog::OnChangeSlots, this, XRCID("fill_loss_expert_slots"));
    Bind(wxEVT_TEXT, &FillLossDialog::OnChangeFlashDiff, this, XRCID("fill_loss_expert_flash_diff"));
    Bind(wxEVT_TIMER, &FillLossDialog::OnFillLossTimer, this, m_timer.GetId());
    Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &FillLossDialog::OnCollapse, this, XRCID("fill_loss_collapse_manual"));
    Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &FillLossDialog::OnCollapse, this, XRCID("fill_loss_collapse_details"));
}

void FillLossDialog::Report(const char* operation) const { ReportUnavailable(m_mainFrame, kLabel, operation); }

void FillLossDialog::LoadSettings()
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    m_convert->SetValue(settings.fillLossConvert);
    m_backup->SetValue(settings.fillLossBackup);
    // ChangeValue sends no text event. SetValue would run OnChangeSlots during loading and send
    // settings to the library before the rest of the window is filled.
    m_slots->ChangeValue(wxString::Format("%u", settings.fillLossSlots));
    m_flashDiff->ChangeValue(wxString::Format("%u", settings.fillLossMaxFlashDiff));
    m_sources = settings.fillLossSources;
    FillSourceBoxText();
    // Entries come from OnSerialUpdate as ports connect, so whatever the layout listed is dropped.
    m_port->Clear();
}

// All values travel in one call, so changing one field sends the others again from the config.
// Callers must therefore write the config first and call this afterwards.
void FillLossDialog::SendLibrarySettings() const
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // Statistics always: the rows' quality dots come from them.
    GetGuiLibrary().FillLossUpdateSettings(settings.fillLossRequestRetries, settings.fillLossBackup,
                                           settings.fillLossSlots, settings.fillLossMaxFlashDiff, true);
}

void FillLossDialog::InitializeTooltips()
{
    // One missing control skips every tooltip, because the calls below use the pointers without a
    // check.
    wxWindow* const controls[] = {m_sourceButton, m_port,      m_convert,     m_convertSettings,
                                  m_backup,       m_slots,     m_flashDiff,   m_startButton,
                                  m_stopButton,   m_closeButton, m_statusCopy, m_statusClear};
    for (const wxWindow* control : controls) {
        if (control == nullptr) {
            Report("InitializeTooltips");
            return;
        }
    }
    m_sourceButton->SetToolTip("Browse the filesystem.");
    m_port->SetToolTip("The port to find the node on to fill in sample loss.");
    m_convert->SetToolTip("Export the file after filling-in missing samples.");
    m_convertSettings->SetToolTip("Open the 'Export Logfiles' window");
    m_backup->SetToolTip("Create a backup copy of the un-filled file (called 'filename_BACKUP_.tvlog').");
    m_slots->SetToolTip("Change the number of slots in the network during fill-loss.");
    m_flashDiff->SetToolTip(
        "Change the maximum allowed difference in creation timesstamp of the PC file and flash files");
    m_startButton->SetToolTip("Start filling-in missing samples.");
    m_stopButton->SetToolTip("Stop filling-in missing samples.");
    m_closeButton->SetToolTip("Close the dialog.");
    m_statusCopy->SetToolTip("Copy the details to the clipboard.");
    m_statusClear->SetToolTip("Clear the details.");
}

// ---- Expert fields ----

void FillLossDialog::OnChangeSlots(wxCommandEvent& /*event*/)
{
    if (m_slots == nullptr) {
        Report("OnChangeSlots");
        return;
    }
    // ParseSetting writes straight into the config, and only an accepted value is passed on to the
    // library. A refused text stays visible in the field while the config and the library keep the
    // previous number.
    if (ParseSetting(m_slots->GetValue(), kLargestSlots, m_mainFrame->GetConfig().fillLossSlots)) {
        SendLibrarySettings();
    }
}

void FillLossDialog::OnChangeFlashDiff(wxCommandEvent& /*event*/)
{
    if (m_flashDiff == nullptr) {
        Report("OnChangeFlashDiff");
        return;
    }
    if (ParseSetting(m_flashDiff->GetValue(), kLargestFlashDiff, m_mainFrame->GetConfig().fillLossMaxFlashDiff)) {
        SendLibrarySettings();
    }
}

void FillLossDialog::OnCheckBackup(wxCommandEvent& /*event*/)
{
    m_mainFrame->GetConfig().fillLossBackup = m_backup->GetValue();
    SendLibrarySettings();
}

void FillLossDialog::OnButtonExportSettings(wxCommandEvent& /*event*/)
{
    TavorinStudio::ShowOnTop(m_mainFrame->GetConvertDialog(true).get());
}

void FillLossDialog::OnButtonClose(wxCommandEvent& /*event*/) { Hide(); }

// The event is not skipped, so the default handling that would destroy the window does not run.
// The queue and its timer carry on while the window is hidden.
void FillLossDialog::OnClose(wxCloseEvent& /*event*/) { Hide(); }

// ---- Status list ----

void FillLossDialog::AddStatusListMessage(const wxString& text)
{
    if (text.empty()) {
        return;
    }
    if (m_statusList == nullptr || m_statusScroll == nullptr) {
        Report("AddStatusListMessage");
        return;
    }
    // The time is that of adding the row. Progress texts wait in the queue item until the next
    // tick, so the time can lie a little after the event itself.
    const long row = m_statusList->InsertItem(m_statusList->GetItemCount(), GetGuiClock().LocalTimeText("%X"));
    m_statusList->SetItem(row, 1, text);
    if (m_statusScroll->GetValue()) {
        m_statusList->EnsureVisible(row);
    }
    FitListColumns();
}

void FillLossDialog::FitListColumns()
{
    if (m_statusList == nullptr) {
        Report("FitListColumns");
        return;
    }
    // Nothing is measured while the window is hidden. Once it is shown, the next message, a clear
    // or a toggle of the Details pane fits the columns.
    if (!IsShown()) {
        return;
    }
    FitColumnsToContentAndHeader(m_statusList, 0);
}

void FillLossDialog::OnButtonStatusClear(wxCommandEvent& /*event*/)
{
    if (m_statusList == nullptr) {
        Report("OnButtonStatusClear");
        return;
    }
    m_statusList->DeleteAllItems();
    FitListColumns();
}

void FillLossDialog::OnButtonStatusCopy(wxCommandEvent& /*event*/)
{
    if (m_statusList == nullptr) {
        Report("OnButtonStatusCopy");
        return;
    }
    // One line for each row, with a tab between time and message, so the text pastes into a table
    // as two columns.
    wxString text;
    for (long row = 0; row < m_statusList->GetItemCount(); ++row) {
        text += m_statusList->GetItemText(row, 0) + "\t" + m_statusList->GetItemText(row, 1) + "\n";
    }
    CopyTextToClipboard(m_mainFrame, text);
}

void FillLossDialog::OnCollapse(wxCollapsiblePaneEvent& event)
{
    // The event does not say here whether the pane opened or closed, and it makes no difference:
    // both refresh the content, and the layout runs again because the pane's size has changed.
    if (event.GetId() == XRCID("fill_loss_collapse_manual")) {
        FillSourceBoxText();
    } else if (event.GetId() == XRCID("fill_loss_collapse_details")) {
        FitListColumns();
    }
    Layout();
}

// Quality 0 gives an invalid colour, meaning no colour at all. Other values are limited to 1 to
// 100 and mixed from bad to good in linear light, then converted back for the screen. Quality 50
// mixes (182, 1, 11) and (4, 65, 4) into (93, 33, 7), which shows as (162, 100, 46).
wxColour FillLossDialog::calculateQualityColour(int quality) const
{
    if (quality == 0) {
        return wxColour();
    }
    const double share = std::clamp(quality, 1, 100) / 100.0;
    const auto mix = [share](unsigned char good, unsigned char bad) {
        return CompandedChannel(static_cast<int>(share * good + (1 - share) * bad));
    };
    return wxColour(mix(m_goodColour.Red(), m_badColour.Red()), mix(m_goodColour.Green(), m_badColour.Green()),
                    mix(m_goodColour.Blue(), m_badColour.Blue()), 255);
}

// ---- Sources and validation ----

void FillLossDialog::SetSources(const wxArrayString& sources)
{
    // Changes only the window's own list; the config gets the sources when ValidateAndSave accepts
    // them.
    m_sources = sources;
    FillSourceBoxText();
}

void FillLossDialog::OnButtonFillLossSource(wxCommandEvent& /*event*/)
{
    wxString directory;
    wxString fileName;
    // The chooser opens in the folder of the first source, and a file name is preset only when
    // there is exactly one. Cancelling keeps the earlier sources.
    if (!m_sources.empty()) {
        const wxFileName first(m_sources[0]);
        directory = first.GetPath();
        if (m_sources.size() == 1) {
            fileName = first.GetFullName();
        }
    }
    wxFileDialog chooser(this, "Open file...", directory, fileName, kLogWildcard,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    SetFilterIndexFromName(chooser, fileName);
    if (chooser.ShowModal() == wxID_OK) {
        chooser.GetPaths(m_sources);
    }
    FillSourceBoxText();
    Refresh();
}

void FillLossDialog::FillSourceBoxText()
{
    if (m_sourceBox == nullptr) {
        ReportUnavailable(m_mainFrame, "Convert", "FillSourceBoxText");
        return;
    }
    wxString value;
    wxString tooltip = "Select the files to fill-in sample loss.";
    if (!m_sources.empty()) {
        // Several files show as a pattern: a first file C:\logs\a.tvlog reads
        // C:\logs\<filename>.tvlog, and the tooltip lists the real paths. The box is for display
        // only; starting a fill reads m_sources.
        wxFileName first(m_sources[0]);
        if (m_sources.size() > 1) {
            first.SetName("<filename>");
        }
        value = first.GetFullPath();
        tooltip += wxString::Format("\n\nFiles (%u):", static_cast<unsigned>(m_sources.size()));
        for (const wxString& source : m_sources) {
            tooltip += "\n" + source;
        }
    }
    m_sourceBox->ChangeValue(value);
    m_sourceBox->SetInsertionPointEnd();
    m_sourceBox->SetToolTip(tooltip);
}

wxString FillLossDialog::SelectedPort() const
{
    // With nothing selected the text is empty, and so is the result, which ValidateAndSave
    // refuses.
    const wxString text = m_port->GetStringSelection();
    const int separator = text.Find(kPortSeparator);
    return separator == wxNOT_FOUND ? text : text.Left(static_cast<size_t>(separator));
}

// Saves as it goes, so a failure can leave part of the settings stored. The export choice is
// written before any check because both callers read it from the config after a failure, to offer
// an export without a fill. The sources are stored once they pass, even if the port is then
// refused.
bool FillLossDialog::ValidateAndSave()
{
    if (m_port == nullptr || m_status == nullptr || m_convert == nullptr) {
        Report("ValidateAndSave");
        return false;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    settings.fillLossConvert = m_convert->GetValue();
    // The test for an empty list is needed because all_of is true for no elements. One file that
    // is missing or read-only refuses the whole selection.
    const bool sourcesGood =
        !m_sources.empty() && std::all_of(m_sources.begin(), m_sources.end(), [](const wxString& source) {
            return wxFileName::FileExists(source) && wxFileName::IsFileWritable(source);
        });
    if (!sourcesGood) {
        m_status->SetLabel("Sourcefile does not exist or is not writable.");
        return false;
    }
    settings.fillLossSources = m_sources;
    const wxString port = SelectedPort();
    const auto state = settings.portStates.find(port);
    // The order matters: the lookup result may be read only after the comparison with end().
    if (port.empty() || state == settings.portStates.end() || state->second != PORT_OPEN) {
        m_status->SetLabel("Port is invalid or not connected.");
        return false;
    }
    return true;
}

// ---- Queue ----

void FillLossDialog::OnButtonFillLossStart(wxCommandEvent& /*event*/)
{
    if (m_port == nullptr) {
        Report("OnButtonFillLossStart");
        return;
    }
    // Valid settings queue every source on the one selected port. If they are invalid and export
    // is ticked, the user may still export the files as they are.
    if (ValidateAndSave()) {
        const wxString port = SelectedPort();
        for (const wxString& source : m_sources) {
            QueueFillLossItem(wxFileName(source), port);
        }
    } else if (m_mainFrame->GetConfig().fillLossConvert &&
               ShowMessage("Invalid settings.\nContinue with export?", "Start Export",
                           wxYES_NO | wxICON_QUESTION, this) == wxYES) {
        for (const wxString& source : m_sources) {
            StartConvert(source, false);
        }
    }
    UpdateFillLossGUIItems();
}

// Appends a file unless it is already waiting or running. The same file on another port is skipped
// too, since cancelling finds items by file alone. The export choice is copied into the item, so
// changing the setting later does not affect files already queued.
void FillLossDialog::QueueFillLossItem(const wxFileName& file, const wxString& port)
{
    const auto same = [&file](const FillLossItem& item) { return item.file.SameAs(file); };
    if (std::any_of(m_queue.begin(), m_queue.end(), same)) {
        return;
    }
    FillLossItem item;
    item.file = file;
    item.port = port;
    item.convert = m_mainFrame->GetConfig().fillLossConvert;
    m_queue.push_back(item);
    m_batchFiles.push_back(file);
    // An armed timer will reach the new item by itself; only an idle window needs a first tick.
    if (!IsTimerRunning()) {
        ArmTimer(kFirstTickMilliseconds);
    }
}

// Asks through the modal popup first, and a result other than 0 means go on. The given file, port
// and export choice are then put into the window's controls, so ValidateAndSave checks them just
// as for a manual start. After a cancel or a refusal the config decides whether an export without
// a fill is offered.
void FillLossDialog::CreateFillLossItem(const wxFileName& file, const wxString& port, bool convert)
{
    if (m_port == nullptr || m_convert == nullptr || !m_popup) {
        Report("CreateFillLossItem");
        return;
    }
    m_popup->CentreOnParent(wxBOTH);
    const bool continued = m_popup->ShowModal() != 0;
    if (continued) {
        m_port->SetStringSelection(PortEntryText(port));
        m_convert->SetValue(convert);
        m_sources.clear();
        m_sources.Add(file.GetFullPath());
        FillSourceBoxText();
        if (ValidateAndSave()) {
            QueueFillLossItem(file, port);
            UpdateFillLossGUIItems();
            return;
        }
    }
    if (m_mainFrame->GetConfig().fillLossConvert) {
        const wxString reason = continued ? "Fill-loss of %s has invalid settings." : "Fill-loss of %s canceled.";
        if (ShowMessage(wxString::Format(reason, NameOf(file)) + "\nContinue with export?", "Start Export",
                        wxYES_NO | wxICON_QUESTION, this) == wxYES) {
            StartConvert(file.GetFullPath(), false);
        }
    }
    UpdateFillLossGUIItems();
}

bool FillLossDialog::IsFillLossInProgress(const wxString& port) const
{
    // An empty port asks about the whole queue; a named port also counts items that are still
    // waiting for it.
    if (port.empty()) {
        return !m_queue.empty();
    }
    return std::any_of(m_queue.begin(), m_queue.end(), [&port](const FillLossItem& item) { return item.port == port; });
}

bool FillLossDialog::IsTimerRunning() const { return m_manualTicks ? m_tickArmed : m_timer.IsRunning(); }

void FillLossDialog::ArmTimer(int milliseconds)
{
    // The delay and the armed flag are kept in both modes. With m_manualTicks set the real timer
    // is never started, and IsTimerRunning answers from the flag, which OnFillLossTimer clears at
    // the start of each tick.
    m_timerMilliseconds = milliseconds;
    m_tickArmed = true;
    if (!m_manualTicks) {
        m_timer.StartOnce(milliseconds);
    }
}

void FillLossDialog::OnFillLossTimer(wxTimerEvent& /*event*/)
{
    m_tickArmed = false;
    // The tick after the last item has gone ends the batch: the lists are emptied, so the next
    // batch counts from 1, and the timer is not armed again.
    if (m_queue.empty()) {
        m_batchFiles.clear();
        m_cancelFiles.clear();
        return;
    }
    // The order counts. Messages are shown first because StepFirstItem may remove the front item,
    // and its last texts would go with it. Cancels come before the step, so a file cancelled while
    // still queued is never started. WorkOffCancelList never erases the front item, so the step
    // always finds one.
    UpdateFillLossText();
    WorkOffCancelList();
    StepFirstItem();
    ArmTimer(kTickMilliseconds);
}

void FillLossDialog::WorkOffCancelList()
{
    // A waiting file is simply erased, and a file that has already left the queue is passed over.
    // The front item may have a job in the library, so it is asked to stop and stays in the queue
    // as aborting.
    while (!m_cancelFiles.empty()) {
        const wxFileName file = m_cancelFiles.front();
        m_cancelFiles.erase(m_cancelFiles.begin());
        const auto found = std::find_if(m_queue.begin(), m_queue.end(),
                                        [&file](const FillLossItem& item) { return item.file.SameAs(file); });
        if (found == m_queue.end()) {
            continue;
        }
        if (found != m_queue.begin()) {
            m_queue.erase(found);
            continue;
        }
        FillLossItem& first = m_queue.front();
        m_mainFrame->AddLog(LOGLEVEL_INFO, "Aborting filling sample loss of '" + NameOf(first.file) + "'...");
        GetGuiLibrary().FillLossStop(first.file.GetFullPath().ToStdWstring());
        first.state = FillLossAborting;
        // StepFirstItem counts this down from the same tick on. A count of 3 would make the item
        // done two ticks later and remove it on the third. An "Aborted" or "Finished" text from
        // the library ends the wait sooner.
        first.abortTicks = kAbortTicks;
        first.messages.Add("Aborting...");
        first.status = "Aborting...";
        UpdateFillLossGUIItems();
    }
}

// Moves the front item on by at most one state. A running item is left alone here: ProgressMessage
// marks it done when the library reports the end. The queue must not be empty.
void FillLossDialog::StepFirstItem()
{
    FillLossItem& first = m_queue.front();
    switch (first.state) {
    case FillLossQueued:
        // Cleared when a job starts rather than when one ends, so the result of the last file
        // stays in view until another begins.
        if (m_piecesBar != nullptr) {
            m_piecesBar->Clear();
        }
        // The Details tell of one job.
        if (m_statusList != nullptr) {
            m_statusList->DeleteAllItems();
        }
        // Outlives the queue item, so AddExportMessage can still place news about this file's
        // export in the Details after the fill has ended.
        m_detailsFile = first.file;
        m_lossAfterMerge.clear();
        m_merged = false;
        m_lastIncomplete.clear();
        if (FillPacketLoss()) {
            m_mainFrame->AddLog(LOGLEVEL_INFO, "Filling sample loss of '" + NameOf(first.file) + "'...");
            first.status = "Filling " + NameOf(first.file) + "...";
            first.messages.Add(first.status);
            first.state = FillLossRunning;
        } else {
            m_mainFrame->AddLog(LOGLEVEL_ERROR, "Problem filling sample loss.");
            // A start that fails takes the same way out as a finished fill, so the export and the
            // removal happen in one place on the next tick.
            first.state = FillLossDone;
        }
        UpdateFillLossGUIItems();
        break;
    case FillLossRunning:
        break;
    case FillLossAborting:
        if (--first.abortTicks <= 0) {
            first.messages.Add("Aborted.");
            first.status = "Aborted.";
            first.state = FillLossDone;
            UpdateFillLossGUIItems();
        }
        break;
    case FillLossDone: {
        // A copy, since the item is erased below while the path is needed for the calls before it.
        // The reference to the front item must not be used after the erase.
        const wxString path = first.file.GetFullPath();
        GetGuiLibrary().FillLossStop(path.ToStdWstring());
        m_mainFrame->RemoveDeviceInfo(path);
        // Also after an abort or a failure: the recorded file is still worth exporting.
        if (first.convert) {
            StartConvert(path, true);
        }
        m_queue.erase(m_queue.begin());
        UpdateFillLossGUIItems();
        break;
    }
    }
}

bool FillLossDialog::FillPacketLoss()
{
    if (m_queue.empty()) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "FillSampleLoss: no pending files!");
        return false;
    }
    const FillLossItem& first = m_queue.front();
    const std::wstring path = first.file.GetFullPath().ToStdWstring();
    // A job for this path that the library still counts as active blocks a second one. The false
    // result sends the item straight to done.
    if (GetGuiLibrary().FillLossIsActive(path)) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Filling sample loss is still active!");
        return false;
    }
    return GetGuiLibrary().FillLossStart(path, first.port.ToStdWstring());
}

void FillLossDialog::OnButtonFillLossStop(wxCommandEvent& /*event*/)
{
    if (m_queue.empty()) {
        return;
    }
    // Only fills the cancel list; the next tick acts on it. Requests not yet worked off are
    // replaced by the new answer.
    m_cancelFiles.clear();
    if (m_queue.size() == 1) {
        m_cancelFiles.push_back(m_queue.front().file);
        return;
    }
    const wxString question =
        wxString::Format("Cancel all queued files (Yes)\nor only %s (No)?", NameOf(m_queue.front().file));
    // Cancel leaves the list empty, so the fill goes on untouched.
    switch (ShowMessage(question, "Cancel Fill-Loss...", wxYES_NO | wxCANCEL | wxICON_QUESTION, this)) {
    case wxYES:
        for (const FillLossItem& item : m_queue) {
            m_cancelFiles.push_back(item.file);
        }
        break;
    case wxNO:
        m_cancelFiles.push_back(m_queue.front().file);
        break;
    default:
        break;
    }
}

void FillLossDialog::StartConvert(const wxString& path, bool filled)
{
    if (m_mainFrame->GetConvertDialog(true)) {
        TavorinStudio* mainFrame = m_mainFrame;
        // Runs later from the event loop, so the lambda holds its own copies of the frame pointer
        // and the path. The dialog is fetched again there instead of being kept, and the export is
        // dropped if it no longer exists.
        CallAfter([mainFrame, path] {
            const std::shared_ptr<ConvertDialog>& convert = mainFrame->GetConvertDialog(false);
            if (!convert) {
                return;
            }
            if (mainFrame->GetConfig().autoOpenExportWindow) {
                TavorinStudio::ShowOnTop(convert.get());
            }
            convert->CreateConvertItem(path, true);
        });
    }
    if (filled) {
        AddExportMessage(wxFileName(path), "Exporting started.");
        return;
    }
    // No fill to tell of: the export is the window's news.
    m_exportOnly.push_back(wxFileName(path));
    // While a fill is queued the status line belongs to it, and the start of this export goes
    // unsaid. The entry in m_exportOnly lets AddExportMessage recognise the file when its next
    // news comes.
    if (m_queue.empty()) {
        ShowExportOnly("Exporting started.");
    }
}

void FillLossDialog::ShowExportOnly(const wxString& text)
{
    if (m_status == nullptr) {
        Report("ShowExportOnly");
        return;
    }
    m_status->SetLabel(text);
    AddStatusListMessage(text);
}

// ---- Ports ----

wxString FillLossDialog::PortEntryText(const wxString& port) const
{
    // Without a connection dialog or a device name the entry is the bare port.
    const std::shared_ptr<ConnectionDialog>& connection = m_mainFrame->GetConnectionDialog(true);
    const wxString device = connection ? connection->GetDeviceName(port) : wxString();
    return device.empty() ? port : port + kPortSeparator + device;
}

void FillLossDialog::OnSerialUpdate(const wxString& port, bool connected, bool /*flag*/, bool statusChanged)
{
    if (m_port == nullptr) {
        Report("OnSerialUpdate");
        return;
    }
    // Calls that report no change of status are ignored. Ports starting with "log:" never enter
    // the choice, yet the check at the end still applies to them.
    if (!statusChanged) {
        return;
    }
    if (!port.StartsWith("log:")) {
        const wxString entry = PortEntryText(port);
        int found = wxNOT_FOUND;
        for (unsigned index = 0; index < m_port->GetCount(); ++index) {
            // Upper and lower case count as equal here, so a port reported in another case does
            // not appear twice.
            if (m_port->GetString(index).IsSameAs(entry, false)) {
                found = static_cast<int>(index);
                break;
            }
        }
        if (found == wxNOT_FOUND && connected) {
            unsigned position = 0;
            // Stops at the first entry that is not smaller, which keeps the list sorted: COM3 goes
            // between COM1 and COM4. The order is by text, so COM10 stands before COM2.
            while (position < m_port->GetCount() && !(m_port->GetString(position) < entry)) {
                ++position;
            }
            m_port->Insert(entry, position);
        } else if (found != wxNOT_FOUND && !connected) {
            m_port->Delete(static_cast<unsigned>(found));
        }
        m_port->InvalidateBestSize();
        Layout();
        UpdateFillLossGUIItems();
    }
    // Losing the port of the front item acts like pressing Stop, so with several files queued the
    // user is asked which to cancel. CallAfter lets this call return before that question can
    // open. Waiting items on a lost port are not cancelled here.
    if (!m_queue.empty() && !connected && port == m_queue.front().port) {
        CallAfter([this] {
            wxCommandEvent stop;
            OnButtonFillLossStop(stop);
        });
    }
}

// ---- Progress ----

bool FillLossDialog::IsFirstItemSource(const wxString& source) const
{
    // An exact comparison of text: progress counts only if it names the path just as it was given
    // to FillLossStart. Late reports about a file that has left the front are dropped this way.
    return !m_queue.empty() && source == m_queue.front().file.GetFullPath();
}

void FillLossDialog::OnProgressUpdate(const wxString& source, unsigned node, tavorin::ProgressUpdateType type,
                                      int value, const wxString& text)
{
    switch (type) {
    case tavorin::PROGRESS_FILL_LOSS_ANALYSIS:
    case tavorin::PROGRESS_FILL_LOSS_REQUEST:
        OnProgressUpdateAnalyze(source, node, value, text);
        break;
    case tavorin::PROGRESS_FILL_LOSS_MERGE:
        OnProgressUpdateMerge(source, node, value, text);
        break;
    default:
        break;
    }
}

void FillLossDialog::OnProgressUpdateAnalyze(const wxString& source, unsigned node, int value, const wxString& text)
{
    // The text decides what the numbers mean. A plain number is the share present in piece
    // `value`, "TotalLoss" carries the loss of the whole row, "Statistics" brings a quality in
    // `value`, and "Error" marks piece `value` red. Text with neither the "TotalLoss" nor the
    // "Statistics" prefix is also passed on as a message when `value` is 0.
    if (!IsFirstItemSource(source) || m_piecesBar == nullptr) {
        return;
    }
    // Node 0 is no device, so it adds no row; its messages go to the status line as well as to the
    // Details.
    if (node != 0) {
        const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(source, node);
        if (m_piecesBar->AddID(node, info.GetNodeID())) {
            ProgressMessage(wxString::Format("Detected %s.", m_mainFrame->NodeToStr(node, source, 0)), false);
        }
    }
    if (IsNumberText(text)) {
        long share = 0;
        // Digits too long for a long count as a complete piece.
        if (!text.ToLong(&share, 10)) {
            share = 100;
        }
        // A piece with any loss stays visibly lighter than a complete one.
        const int intensity = share <= 99 ? static_cast<int>(share * 75 / 100) : static_cast<int>(std::min(share, 100L));
        // A share of 40 is drawn at 30 and 99 at 74, while 100 and above is drawn at 100.
        m_piecesBar->Fill(node, value, wxPIECES_BLUE, intensity);
        if (share < 100) {
            // Adds an empty text only if the node has none, so a percentage recorded earlier is
            // kept. Empty means that the node lacked samples but no total is known.
            m_lastIncomplete.try_emplace(node);
        }
    }
    bool show = false;
    const wxString totalPrefix = "TotalLoss ";
    if (text.StartsWith(totalPrefix)) {
        double loss = 0;
        if (text.Mid(totalPrefix.length()).ToCDouble(&loss)) {
            // A loss of 2.5 shows as 97.50%. The last text with any loss stays in m_lastIncomplete
            // even when a later total reaches 0, because KeepFailedRows may have to bring it back.
            const wxString shown = wxString::Format("%.2f%%", 100 - loss);
            m_piecesBar->SetBarText(node, shown);
            if (loss > 0) {
                m_lastIncomplete[node] = shown;
            }
            // After the merge the account is the log's own.
            if (m_merged && node != 0) {
                m_lossAfterMerge[node] = loss;
            }
        }
    } else {
        show = value == 0;
    }
    if (text.StartsWith("Statistics")) {
        m_piecesBar->SetQuality(node, calculateQualityColour(value));
        // A quality of 0 would otherwise pass for a message, since its `value` is 0.
        show = false;
    }
    if (text.StartsWith("Error")) {
        m_piecesBar->FillPersistent(node, value, wxPIECES_RED, 100);
    }
    if (show) {
        ProgressMessage(text, node == 0);
    }
}

void FillLossDialog::OnProgressUpdateMerge(const wxString& source, unsigned node, int value, const wxString& text)
{
    if (!IsFirstItemSource(source) || m_piecesBar == nullptr) {
        return;
    }
    // The merge's progress is no fill: the rows wait for the account.
    m_merged = true;
    // Other values are steps of the merge and have no effect beyond the flag set above.
    if (value == 0) {
        ProgressMessage(text, node == 0);
    }
}

// Files a text under the front item, where the next tick picks it up for the Details, and
// recognises the end of the job by how the text begins. `setStatus` is true for texts about the
// whole job and false for those about a single node.
void FillLossDialog::ProgressMessage(const wxString& text, bool setStatus)
{
    if (m_queue.empty()) {
        return;
    }
    FillLossItem& first = m_queue.front();
    first.messages.Add(text);
    const wxString failedPrefix = "Failed";
    // A "Failed" from a single node does not end the job, whereas "Finished" and "Aborted" do so
    // from either source.
    const bool failed = setStatus && text.StartsWith(failedPrefix);
    const bool end = text.StartsWith("Finished") || text.StartsWith("Aborted") || failed;
    if (setStatus && text.Contains(" samples filled")) {
        // Kept for the end: after "90 samples filled", a closing "Finished." gives the status
        // "Finished. 90 samples filled".
        first.summary = text;
    }
    if (setStatus) {
        // The end keeps the account in sight: "Finished." alone would pass
        // for a complete fill.
        first.status = end && !first.summary.empty() ? text + " " + first.summary : text;
    }
    const wxString name = NameOf(first.file);
    if (text.StartsWith("Error") || (setStatus && text.Contains(" could not be recovered"))) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING, "Fill loss in '" + name + "': " + text);
    }
    if (end) {
        if (failed) {
            // The prefix is cut off so the rest follows on: "Failed: no answer" is logged as
            // "failed: no answer".
            m_mainFrame->AddLog(LOGLEVEL_ERROR, "Filling sample loss of '" + name + "' failed" + text.Mid(failedPrefix.length()));
            KeepFailedRows();
        } else {
            m_mainFrame->AddLog(LOGLEVEL_INFO, "Filling sample loss of '" + name + "' " + text.Lower());
            // Also reached after an abort; only rows whose account after the merge shows no loss
            // turn green.
            PaintFilledRows();
        }
        // Only marks the item. Stopping the job, exporting and erasing wait for StepFirstItem, and
        // by then UpdateFillLossText has shown the messages collected here.
        first.state = FillLossDone;
        UpdateFillLossGUIItems();
    }
}

void FillLossDialog::KeepFailedRows()
{
    if (m_piecesBar == nullptr) {
        return;
    }
    // The fetch may have read every missing sample before the fill failed:
    // the log holds none of them, so no row of a node that lacked any
    // reads complete.
    const wxString complete = wxString::Format("%.2f%%", 100.0);
    // Only rows that read 100.00% now but were incomplete earlier are set back, for example to
    // 97.50%. A node with no recorded total gets 99.99%, and rows that already show a loss stay as
    // they are.
    for (const auto& [node, last] : m_lastIncomplete) {
        const auto& rows = m_piecesBar->GetRows();
        // The init capture makes a copy, since C++17 does not let a lambda capture a structured
        // binding directly.
        const auto row = std::find_if(rows.begin(), rows.end(), [node = node](const PieceBarItem& item) {
            return item.id == node;
        });
        if (row != rows.end() && row->text == complete) {
            m_piecesBar->SetBarText(node, last.empty() ? wxString::Format("%.2f%%", 99.99) : last);
        }
    }
}

void FillLossDialog::PaintFilledRows()
{
    if (m_piecesBar == nullptr) {
        return;
    }
    // Holds only nodes whose total was reported after the merge began, so a node without such a
    // report keeps its colours. Cells are numbered from 1 to kCells.
    for (const auto& [node, loss] : m_lossAfterMerge) {
        if (loss > 0) {
            continue;
        }
        for (int cell = 1; cell <= PieceBarItem::kCells; ++cell) {
            m_piecesBar->FillPersistent(node, cell, wxPIECES_GREEN, 100);
        }
    }
}

// ---- What the window shows ----

void FillLossDialog::UpdateFillLossText()
{
    if (m_status == nullptr) {
        Report("UpdateFillLossText");
        return;
    }
    FillLossItem& first = m_queue.front();
    // Runs on each tick, so the label is set only when it differs, which avoids needless redraws.
    // The queue must not be empty.
    if (m_status->GetLabel() != first.status) {
        m_status->SetLabel(first.status);
    }
    // Copied and cleared before the rows are added, so no message is shown twice.
    const wxArrayString messages = first.messages;
    first.messages.clear();
    for (const wxString& message : messages) {
        AddStatusListMessage(message);
    }
}

void FillLossDialog::AddExportMessage(const wxFileName& file, const wxString& text)
{
    // News finds its place in this order. A file exported without a fill uses the status line, if
    // no fill is queued. The file of the Details adds a row there and leaves the fill's outcome in
    // the status line. Other files are shown only while no fill has run and none is queued;
    // otherwise their news is dropped.
    const auto exportOnly = std::find_if(m_exportOnly.begin(), m_exportOnly.end(),
                                         [&file](const wxFileName& exported) { return exported.SameAs(file); });
    if (exportOnly != m_exportOnly.end()) {
        // The entry serves for one piece of news and is removed even if a queued fill keeps the
        // text from being shown.
        m_exportOnly.erase(exportOnly);
        if (m_queue.empty()) {
            ShowExportOnly(text);
        }
    } else if (file.SameAs(m_detailsFile)) {
        AddStatusListMessage(text);
    } else if (m_queue.empty() && !m_detailsFile.IsOk()) {
        // No fill's outcome shows yet.
        ShowExportOnly(text);
    }
}

// Derives what can be used from the queue and the port list, so it has to be called after each
// change to either, or to the front item's state.
void FillLossDialog::UpdateFillLossGUIItems()
{
    if (m_startButton == nullptr || m_stopButton == nullptr || m_sourceButton == nullptr ||
        m_sourceLabel == nullptr || m_port == nullptr || m_convert == nullptr || m_backup == nullptr ||
        m_slots == nullptr || m_flashDiff == nullptr) {
        Report("UpdateFillLossGUIItems");
        return;
    }
    const bool idle = m_queue.empty();
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_startButton, m_sourceButton, m_convert, m_backup,
                                                              m_slots, m_flashDiff}) {
        control->Enable(idle);
    }
    m_port->Enable(idle && m_port->GetCount() > 0);
    // An item that is already aborting cannot be stopped a second time.
    m_stopButton->Enable(!idle && m_queue.front().state != FillLossAborting);
    // Nothing is selected after the first port arrives or after the selected one is removed; the
    // first entry then takes over.
    if (m_port->GetSelection() == wxNOT_FOUND && m_port->GetCount() > 0) {
        m_port->SetSelection(0);
    }
    // The label keeps the name of the last file once the queue is empty.
    if (idle) {
        return;
    }
    const wxFileName& file = m_queue.front().file;
    wxString label = NameOf(file);
    // m_batchFiles keeps finished files, so the count does not shrink: with three files queued and
    // the first one done, the label ends in (2/3). The front file is found there because both
    // lists grow together and the batch is cleared only when the queue is empty.
    if (m_batchFiles.size() >= 2) {
        const auto position = std::find_if(m_batchFiles.begin(), m_batchFiles.end(),
                                           [&file](const wxFileName& batched) { return batched.SameAs(file); });
        label += wxString::Format(" (%u/%u)", static_cast<unsigned>(position - m_batchFiles.begin() + 1),
                                  static_cast<unsigned>(m_batchFiles.size()));
    }
    m_sourceLabel->SetLabel(label);
}
