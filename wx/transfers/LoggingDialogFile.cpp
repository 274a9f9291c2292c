// The logging dialog's "Log to File" page: its settings loaded, validated
// and stored, the file dialog, and the controls' states.
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "dll/LogSettings.h"
#include "wx/app/CallJournal.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/LoggingDialogRules.h"

namespace {

// Moves the file-logging options between the stored configuration and the page's controls, and
// keeps those controls in step with the recording state. Loading fills the controls and then
// recomputes what is enabled; storing runs its checks first and writes the options only when none
// failed. Controls are looked up by name on each call, so a missing one ends the method with a
// debug line. The start-flash, interval, fill-loss and convert boxes go into the configuration as
// soon as they are clicked, because UpdateGUIItems reads them back from there; the file name,
// timer and description wait for StoreLoggingSettings.
const wxColour kInvalid(255, 0, 0);

// The controls that hold the page's stored settings.
struct SettingsControls {
    wxTextCtrl* name = nullptr;
    // Needed here only for the presence check: loading and storing reach the drop-down through
    // ParseCompression, which looks it up again.
    wxChoice* compression = nullptr;
    wxChoice* exist = nullptr;
    wxCheckBox* useTimer = nullptr;
    wxSpinCtrl* hours = nullptr;
    wxSpinCtrl* minutes = nullptr;
    wxSpinCtrl* seconds = nullptr;
    wxCheckBox* useInterval = nullptr;
    wxTextCtrl* interval = nullptr;
    wxChoice* intervalType = nullptr;
    wxTextCtrl* description = nullptr;
};

// All or nothing for the callers: the lookups run to the end before the test, so after false some
// members may be set and others null, and the struct must not be used.
bool FindSettingsControls(const wxWindow* dialog, SettingsControls& c)
{
    c.name = FindControl<wxTextCtrl>(dialog, "config_logging_file_filename_textbox");
    c.compression = FindControl<wxChoice>(dialog, "config_logging_file_compression");
    c.exist = FindControl<wxChoice>(dialog, "config_logging_file_exist_behaviour");
    c.useTimer = FindControl<wxCheckBox>(dialog, "config_logging_file_use_timer");
    c.hours = FindControl<wxSpinCtrl>(dialog, "config_logging_file_timer_hour");
    c.minutes = FindControl<wxSpinCtrl>(dialog, "config_logging_file_timer_min");
    c.seconds = FindControl<wxSpinCtrl>(dialog, "config_logging_file_timer_sec");
    c.useInterval = FindControl<wxCheckBox>(dialog, "config_logging_file_interval_enable");
    c.interval = FindControl<wxTextCtrl>(dialog, "config_logging_file_interval");
    c.intervalType = FindControl<wxChoice>(dialog, "config_logging_file_interval_type");
    c.description = FindControl<wxTextCtrl>(dialog, "config_logging_file_description");
    return c.name != nullptr && c.compression != nullptr && c.exist != nullptr && c.useTimer != nullptr &&
           c.hours != nullptr && c.minutes != nullptr && c.seconds != nullptr && c.useInterval != nullptr &&
           c.interval != nullptr && c.intervalType != nullptr && c.description != nullptr;
}

// The main window's logging-timer drop-down follows the stored settings.
void RefreshLogTimerMenu(TavorinStudio* frame)
{
    JournalCall("TavorinStudio", "OnLogTimerSelect");
    // No menu item was clicked, so the handler gets a default-constructed event and must not rely
    // on its id or source.
    wxCommandEvent noMenuItem;
    frame->OnLogTimerSelect(noMenuItem);
}

}  // namespace

bool LoggingDialog::LoadLoggingSettings()
{
    SettingsControls c;
    if (!FindSettingsControls(this, c)) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: LoadLoggingSettings resource unavailable");
        return false;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    wxString name = settings.loggingDest;
    // No separate compression option is read here: the drop-down follows from the suffix of the
    // stored name. This has to run before the name is shown, because the call rewrites it.
    ParseCompression(name, true);
    // ChangeValue, unlike SetValue, sends no text event, so no text handler runs while the page is
    // only half filled.
    c.name->ChangeValue(name);
    TavorinStudio::SetExistSelection(c.exist, static_cast<tavorin::ExistBehaviour>(settings.loggingExists));
    c.useTimer->SetValue(settings.loggingUseTimer);
    // The duration is stored as one number of seconds and spread over three boxes;
    // StoreLoggingSettings joins them again.
    const logging_rules::TimeParts time = logging_rules::SplitSeconds(settings.loggingTimerSeconds);
    c.hours->SetValue(time.hours);
    c.minutes->SetValue(time.minutes);
    c.seconds->SetValue(time.seconds);
    c.useInterval->SetValue(settings.loggingUseInterval);
    // The cast matches the argument to %lld, since the 64-bit type is plain long on some
    // platforms.
    c.interval->ChangeValue(wxString::Format("%lld", static_cast<long long>(settings.loggingInterval)));
    // An index outside the list leaves the current selection alone. With three entries 0 to 2 are
    // accepted, while 3 and -1 are skipped; -1 is what GetSelection stores when nothing was
    // selected. The sign is tested first because the cast would turn -1 into a huge number.
    if (settings.loggingIntervalType >= 0 &&
        static_cast<unsigned>(settings.loggingIntervalType) < c.intervalType->GetCount()) {
        c.intervalType->SetSelection(settings.loggingIntervalType);
    }
    c.description->ChangeValue(settings.loggingDescription);
    // Red marks from an earlier failed store belong to the text just replaced, so both boxes go
    // back to the default colour.
    c.name->SetBackgroundColour(wxNullColour);
    c.interval->SetBackgroundColour(wxNullColour);
    Refresh();
    // Runs after the boxes are filled, because UpdateGUIItems reads the name and the timer box
    // from the page itself.
    UpdateButtons(false);
    UpdateGUIItems();
    // At the program's start the dialog is made inside the main window's
    // constructor, whose drop-down is not there yet.
    if (!m_initialising) {
        RefreshLogTimerMenu(m_mainFrame);
    }
    return true;
}

// Name, timer and interval are all checked before the first return, so one attempt marks each bad
// box and the info bar message is built from all three results. Until then the configuration is
// untouched, and a failed store leaves the old options whole.
bool LoggingDialog::StoreLoggingSettings()
{
    SettingsControls c;
    if (!FindSettingsControls(this, c)) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: StoreLoggingSettings resource unavailable");
        return false;
    }
    const wxString text = c.name->GetValue();
    const logging_rules::NameCheck name =
        logging_rules::CheckFileName(text, wxGetCwd(), &logging_rules::IsFolderWritable);
    c.name->SetBackgroundColour(name.Failed() ? kInvalid : wxNullColour);
    Refresh();

    const std::int64_t seconds =
        logging_rules::JoinSeconds({c.hours->GetValue(), c.minutes->GetValue(), c.seconds->GetValue()});
    // A duration of 0:0:0 joins to 0 seconds and is refused only while the timer box is ticked;
    // without the tick it is stored as it is.
    const bool timerTooShort = c.useTimer->IsChecked() && seconds < 1;
    // Stays 0 when the interval box is not ticked, whatever the text box holds, and that 0 is what
    // gets stored.
    std::int64_t interval = 0;
    bool intervalInvalid = false;
    if (c.useInterval->IsChecked()) {
        intervalInvalid = !logging_rules::ParseInterval(c.interval->GetValue(), interval);
        c.interval->SetBackgroundColour(intervalInvalid ? kInvalid : wxNullColour);
        if (intervalInvalid) {
            interval = 0;
        }
    }
    // An empty message is the sign that every check passed.
    const wxString message = logging_rules::ValidationMessage(name, timerTooShort, intervalInvalid);
    if (!message.empty()) {
        ShowInfoBar(message, wxICON_ERROR);
        return false;
    }

    DismissInfoBar();
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    settings.loggingUseTimer = c.useTimer->IsChecked();
    settings.loggingTimerSeconds = seconds;
    // Must follow the two timer assignments, since the drop-down in the main window is refreshed
    // from the stored values.
    RefreshLogTimerMenu(m_mainFrame);
    settings.loggingUseInterval = c.useInterval->IsChecked();
    settings.loggingInterval = interval;
    settings.loggingIntervalType = c.intervalType->GetSelection();
    wxString path = wxFileName(text).GetFullPath();
    // Works on the path, not on the box, so the visible name stays as typed. The suffix is not
    // stripped this time: the drop-down's choice is not stored by itself, and the next load has
    // only the name to recover it from.
    ParseCompression(path, false);
    settings.loggingDest = path;
    settings.loggingExists = TavorinStudio::GetExistSelection(c.exist);
    settings.loggingDescription = c.description->GetValue();
    return true;
}

// Changes both sides: the caller's name is rewritten in place and the drop-down is set to the
// selection that goes with it. Without the drop-down the name is left as it was.
void LoggingDialog::ParseCompression(wxString& name, bool strip)
{
    auto* choice = FindControl<wxChoice>(this, "config_logging_file_compression");
    if (choice == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: ParseCompression resource unavailable");
        return;
    }
    const logging_rules::CompressedName parsed = logging_rules::ParseCompression(name, choice->GetSelection(), strip);
    name = parsed.name;
    choice->SetSelection(parsed.selection);
}

// Only the text box changes here; the picked path reaches the configuration with the next
// successful StoreLoggingSettings. Cancelling leaves the box alone.
void LoggingDialog::OnButtonSelectFile(wxCommandEvent& /*event*/)
{
    auto* box = FindControl<wxTextCtrl>(this, "config_logging_file_filename_textbox");
    if (box == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: OnButtonSelectFile resource unavailable");
        return;
    }
    const wxFileName file(box->GetValue());
    // BVH is offered when its option is on, or in user mode 2 and above whatever the option says.
    const bool offerBVH = m_mainFrame->GetConfig().enableBVHformat || m_mainFrame->GetUserMode() > 1;
    const wxString wildcard = logging_rules::FileWildcard(GetGuiLibrary().GetSupportedFileTypes(), offerBVH);
    wxFileDialog dialog(this, "Save as...", file.GetPath(), file.GetFullName(), wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    SetFilterIndexFromName(dialog, file.GetFullName());
    if (dialog.ShowModal() == wxID_OK) {
        // SetValue raises a text event, so handlers of typed names see a picked one as well.
        box->SetValue(dialog.GetPath());
        box->SetBackgroundColour(wxNullColour);
    }
    Refresh();
}

void LoggingDialog::OnButtonExportSettings(wxCommandEvent& event) { m_mainFrame->OnLoggingConvert(event); }

// A connection with no entry counts as closed. The lookup uses find, which does not add an entry
// for an unknown name.
bool LoggingDialog::IsSelectedOpen() const
{
    const auto& states = m_mainFrame->GetConfig().portStates;
    const auto entry = states.find(m_mainFrame->GetSerial());
    return entry != states.end() && entry->second == PORT_OPEN;
}

// The start button's label, help and state come from one rule, fed with the selection, the port
// state, the caller's forceDisabled and IsLogging. Call it again whenever one of these changes.
void LoggingDialog::UpdateButtons(bool forceDisabled)
{
    wxBookCtrlBase* book = Book();
    auto* start = FindControl<wxButton>(this, "config_logging_file_start");
    if (book == nullptr || start == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: UpdateButtons resource unavailable");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
        // With no connection selected whole pages are disabled, the flash page included. Disabling
        // a parent keeps each child's own enabled flag, so the finer states return when the page
        // is enabled again.
        book->GetPage(page)->Enable(!port.empty());
    }
    const logging_rules::StartButton button =
        logging_rules::StartButtonOf(!port.empty(), IsSelectedOpen(), forceDisabled, IsLogging(port));
    start->SetLabel(button.label);
    start->SetToolTip(button.help);
    start->Enable(button.enabled);
    // While initialising, the dialog may be running inside the main window's constructor, so that
    // window's buttons are not touched.
    if (!m_initialising) {
        JournalCall("TavorinStudio", "UpdateToggleButtons");
        m_mainFrame->UpdateToggleButtons();
    }
}

// Collects the inputs, lets DecidePageStates choose and applies the result. The inputs are mixed:
// name and timer box are read from the page, the other four boxes from the configuration. A
// handler for one of those four must therefore store the click before calling this, or the box
// jumps back.
void LoggingDialog::UpdateGUIItems()
{
    auto* name = FindControl<wxTextCtrl>(this, "config_logging_file_filename_textbox");
    wxWindow* browse = FindWindow("config_logging_file_filename_button");
    wxWindow* compression = FindWindow("config_logging_file_compression");
    wxWindow* exist = FindWindow("config_logging_file_exist_behaviour");
    auto* useTimer = FindControl<wxCheckBox>(this, "config_logging_file_use_timer");
    wxWindow* timerPanel = FindWindow("config_logging_file_timer_panel");
    auto* description = FindControl<wxTextCtrl>(this, "config_logging_file_description");
    wxWindow* save = FindWindow("config_logging_file_save");
    auto* startFlash = FindControl<wxCheckBox>(this, "config_logging_file_start_flash");
    auto* useInterval = FindControl<wxCheckBox>(this, "config_logging_file_interval_enable");
    wxWindow* intervalPanel = FindWindow("config_logging_file_interval_panel");
    auto* fillLoss = FindControl<wxCheckBox>(this, "config_logging_file_fill_loss");
    auto* convert = FindControl<wxCheckBox>(this, "config_logging_file_convert");
    if (name == nullptr || browse == nullptr || compression == nullptr || exist == nullptr || useTimer == nullptr ||
        timerPanel == nullptr || description == nullptr || save == nullptr || startFlash == nullptr ||
        useInterval == nullptr || intervalPanel == nullptr || fillLoss == nullptr || convert == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: UpdateGUIItems resource unavailable");
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // A throwaway settings object, used only to learn which file type the typed name leads to;
    // nothing of it is stored.
    tavorin::LogWriterFileSettings typed;
    typed.logfile = name->GetValue().ToStdWstring();
    logging_rules::PageInput input;
    input.logging = IsLogging(m_mainFrame->GetSerial());
    input.ownFormat = typed.GetLogFileTypeUsed() == tavorin::LOG_FILE_TVLOG;
    input.useTimer = useTimer->IsChecked();
    input.startFlash = settings.loggingStartFlash;
    input.fillLoss = settings.loggingFillLoss;
    input.convert = settings.loggingConvert;
    input.useInterval = settings.loggingUseInterval;
    const logging_rules::PageStates states = logging_rules::DecidePageStates(input);

    // The braces need one common element type, hence the casts of the two derived pointers to
    // wxWindow*.
    for (wxWindow* control : {static_cast<wxWindow*>(name), browse, compression, exist,
                              static_cast<wxWindow*>(useTimer), save}) {
        control->Enable(states.settingsEnabled);
    }
    timerPanel->Enable(states.timerPanelEnabled);
    // Kept enabled even when it is read-only, so that a long text can still be scrolled and
    // copied; the button-face colour shows that it cannot be edited.
    description->Enable(true);
    description->SetEditable(states.descriptionEditable);
    description->SetBackgroundColour(states.descriptionEditable ? wxNullColour
                                                                : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    startFlash->Enable(states.startFlash.enabled);
    // SetValue on a check box sends no event, so showing a state here does not run the click
    // handlers, and the stored choice stays even where the shown tick differs.
    startFlash->SetValue(states.startFlash.checked);
    useInterval->Enable(states.interval.enabled);
    useInterval->SetValue(states.interval.checked);
    intervalPanel->Enable(states.intervalPanelEnabled);
    fillLoss->Enable(states.fillLoss.enabled);
    fillLoss->SetValue(states.fillLoss.checked);
    convert->Enable(states.convert.enabled);
    convert->SetValue(states.convert.checked);
    Refresh();
}

void LoggingDialog::OnFilenameChanged(wxCommandEvent& event)
{
    event.Skip();
    // The typed name decides the file type, and with it which options apply, so the states are
    // recomputed on each change.
    UpdateGUIItems();
}

// Touches the panel only; the timer choice is stored by StoreLoggingSettings once the duration has
// passed its check.
void LoggingDialog::OnCheckUseFileTimer(wxCommandEvent& /*event*/)
{
    auto* box = FindControl<wxCheckBox>(this, "config_logging_file_use_timer");
    wxWindow* panel = FindWindow("config_logging_file_timer_panel");
    if (box == nullptr || panel == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: OnCheckUseFileTimer resource unavailable");
        return;
    }
    panel->Enable(box->IsChecked());
}

void LoggingDialog::OnCheckStartFlashLogging(wxCommandEvent& /*event*/)
{
    auto* box = FindControl<wxCheckBox>(this, "config_logging_file_start_flash");
    if (box == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: OnCheckStartFlashLogging resource unavailable");
        return;
    }
    m_mainFrame->GetConfig().loggingStartFlash = box->IsChecked();
}

void LoggingDialog::OnCheckUseInterval(wxCommandEvent& /*event*/)
{
    auto* box = FindControl<wxCheckBox>(this, "config_logging_file_interval_enable");
    wxWindow* panel = FindWindow("config_logging_file_interval_panel");
    if (box == nullptr || panel == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: OnCheckUseInterval resource unavailable");
        return;
    }
    // Only the on/off choice is stored at once. The number and its type wait for
    // StoreLoggingSettings, which validates the number.
    m_mainFrame->GetConfig().loggingUseInterval = box->IsChecked();
    panel->Enable(box->IsChecked());
}

void LoggingDialog::OnCheckConvertFill(wxCommandEvent& /*event*/)
{
    auto* fillLoss = FindControl<wxCheckBox>(this, "config_logging_file_fill_loss");
    auto* convert = FindControl<wxCheckBox>(this, "config_logging_file_convert");
    if (fillLoss == nullptr || convert == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: OnCheckConvertFill resource unavailable");
        return;
    }
    // Both boxes are stored whichever was clicked, and the page is then recomputed because the
    // rule takes both values.
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    settings.loggingFillLoss = fillLoss->IsChecked();
    settings.loggingConvert = convert->IsChecked();
    UpdateGUIItems();
}
