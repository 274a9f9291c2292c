// The logging dialog's shell: construction, the page tool bar, the info
// bar, showing and closing, help texts and connection updates.
#include "wx/app/FindControl.h"
#include "wx/app/FirstShowFit.h"
#include "wx/transfers/LoggingDialog.h"

#include <algorithm>
#include <array>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/LoggingDialogRules.h"

namespace {

// Builds the logging dialog from its XRC layout, connects its controls to their handlers and keeps
// the pages, tool bar and info bar in step. The constructor looks up its required controls first;
// if one is missing, it logs that and returns before the info bar, node list and tool bar exist,
// so later methods test those pointers. The book holds the current page, 0 for file and 1 for
// flash, which OnToolbar and ShowTab both set. Closing only hides the window. OnSerialUpdate drops
// a closed port's node states before it refreshes the rest.
struct HelpText {
    const char* control;
    const char* text;
};

// The name-clash choice's text depends on the user mode and is set apart.
const std::array<HelpText, 25> kHelpTexts{{
    {"config_logging_close", "Close the window."},
    {"config_logging_file_filename_textbox", "The file to use to store the sensor data."},
    {"config_logging_file_filename_button", "Browse the file system."},
    {"config_logging_file_compression", "Select an (optional) compression method to use to reduce the file size."},
    {"config_logging_file_description", "Add a textual description to the logfile."},
    {"config_logging_file_use_timer", "Use a timer to automatically stop logging to file."},
    {"config_logging_file_start_flash",
     "Also start or stop logging to flash for the checked nodes (see Log to Flash tab)."},
    {"config_logging_file_timer_hour", "The time after which logging to file is stopped (hh:mm:ss)."},
    {"config_logging_file_timer_min", "The time after which logging to file is stopped (hh:mm:ss)."},
    {"config_logging_file_timer_sec", "The time after which logging to file is stopped (hh:mm:ss)."},
    {"config_logging_file_interval_text", "Start a new file when the active file reaches the given size or "
                                          "duration.\nFill-loss and export should be disabled."},
    {"config_logging_file_interval_enable", "Start a new file when the active file reaches the given size or "
                                            "duration.\nFill-loss and export should be disabled."},
    {"config_logging_file_interval", "The maximum size or duration of a file before starting a new file."},
    {"config_logging_file_interval_type", "Use the size (in MegaByte) or duration (in seconds)."},
    {"config_logging_file_fill_loss", "Fill-in lost samples after logging to file is stopped."},
    {"config_logging_file_convert",
     "Convert the file after logging to file (and filling-in lost samples) is stopped."},
    {"config_logging_file_convert_settings", "Open the 'Export Logfiles' window"},
    {"config_logging_file_save", "Save the current settings."},
    {"config_logging_file_start", "Save and start logging to file."},
    {"config_logging_flash_use_timer", "Use a timer to automatically stop logging to flash."},
    {"config_logging_flash_timer_hour", "The time after which logging to flash is stopped (hh:mm:ss)."},
    {"config_logging_flash_timer_min", "The time after which logging to flash is stopped (hh:mm:ss)."},
    {"config_logging_flash_timer_sec", "The time after which logging to flash is stopped (hh:mm:ss)."},
    {"config_logging_flash_start", "Start logging to flash for the selected nodes."},
    {"config_logging_flash_stop", "Stop logging to flash for the selected nodes."},
}};

const char* const kExistChoice = "config_logging_file_exist_behaviour";

}  // namespace

LoggingDialog::LoggingDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    {
        // Keeps events sent to the dialog while the layout loads from reaching its handlers. The
        // inner block ends the blocking as soon as loading is done.
        wxEventBlocker quiet(this);
        TavorinStudio::LoadDialog(this, mainFrame, "Logging");
    }
    // No parent means that loading did not create the window, since it would have been given the
    // main frame.
    if (GetParent() == nullptr) {
        // Without its layout the dialog still exists as a window, empty.
        Create(mainFrame, wxID_ANY, "Logging");
    }
    TavorinStudioConfig& settings = mainFrame->GetConfig();
    // The layout holds two placeholders, one at the top and one at the bottom, and the setting
    // picks the one that the info bar replaces.
    const char* placeholderName =
        settings.infobarOnTop ? "config_logging_infobar_placeholder_top" : "config_logging_infobar_placeholder_bottom";
    auto* nodePanel = FindControl<wxPanel>(this, "config_logging_flash_node_panel");
    auto* exist = FindControl<wxChoice>(this, kExistChoice);
    auto* flashTimer = FindControl<wxCheckBox>(this, "config_logging_flash_use_timer");
    auto* startFlash = FindControl<wxCheckBox>(this, "config_logging_file_start_flash");
    auto* fillLoss = FindControl<wxCheckBox>(this, "config_logging_file_fill_loss");
    auto* convert = FindControl<wxCheckBox>(this, "config_logging_file_convert");
    auto* hours = FindControl<wxSpinCtrl>(this, "config_logging_flash_timer_hour");
    auto* minutes = FindControl<wxSpinCtrl>(this, "config_logging_flash_timer_min");
    auto* seconds = FindControl<wxSpinCtrl>(this, "config_logging_flash_timer_sec");
    auto* placeholder = FindControl<wxStaticText>(this, placeholderName);
    auto* exportSettings = FindControl<wxBitmapButton>(this, "config_logging_file_convert_settings");
    // All required controls are tested together, before anything is bound or changed, so the rest
    // of the constructor can use them without further tests. On the early return m_initialising is
    // not cleared.
    if (nodePanel == nullptr || exist == nullptr || flashTimer == nullptr || startFlash == nullptr ||
        fillLoss == nullptr || convert == nullptr || hours == nullptr || minutes == nullptr || seconds == nullptr ||
        placeholder == nullptr || exportSettings == nullptr) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: Constructor resource unavailable");
        return;
    }

    FitOnFirstShow(*this, FirstFit::FitAsMinimum);
    Bind(wxEVT_BUTTON, &LoggingDialog::OnButtonClose, this, XRCID("config_logging_close"));
    // Makes the Escape key act as the close button, so both end in OnButtonClose and hide the
    // window.
    SetEscapeId(XRCID("config_logging_close"));
    Bind(wxEVT_BUTTON, &LoggingDialog::OnButtonSelectFile, this, XRCID("config_logging_file_filename_button"));
    Bind(wxEVT_BUTTON, &LoggingDialog::OnButtonExportSettings, this, XRCID("config_logging_file_convert_settings"));
    Bind(wxEVT_CHECKBOX, &LoggingDialog::OnCheckUseFileTimer, this, XRCID("config_logging_file_use_timer"));
    Bind(wxEVT_CHECKBOX, &LoggingDialog::OnCheckStartFlashLogging, this, XRCID("config_logging_file_start_flash"));
    Bind(wxEVT_CHECKBOX, &LoggingDialog::OnCheckUseInterval, this, XRCID("config_logging_file_interval_enable"));
    // The fill-loss and convert boxes share one handler, and so do the save and start buttons
    // further down.
    Bind(wxEVT_CHECKBOX, &LoggingDialog::OnCheckConvertFill, this, XRCID("config_logging_file_fill_loss"));
    Bind(wxEVT_CHECKBOX, &LoggingDialog::OnCheckConvertFill, this, XRCID("config_logging_file_convert"));
    Bind(wxEVT_CHECKBOX, &LoggingDialog::OnCheckUseFlashTimer, this, XRCID("config_logging_flash_use_timer"));
    Bind(wxEVT_TEXT, &LoggingDialog::OnFilenameChanged, this, XRCID("config_logging_file_filename_textbox"));
    Bind(wxEVT_BUTTON, &LoggingDialog::OnButtonFileStartStop, this, XRCID("config_logging_file_save"));
    Bind(wxEVT_BUTTON, &LoggingDialog::OnButtonFileStartStop, this, XRCID("config_logging_file_start"));
    Bind(wxEVT_BUTTON, &LoggingDialog::OnButtonFlashStart, this, XRCID("config_logging_flash_start"));
    Bind(wxEVT_BUTTON, &LoggingDialog::OnButtonFlashStop, this, XRCID("config_logging_flash_stop"));
    if (wxBookCtrlBase* book = Book()) {
        book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &LoggingDialog::OnPageChange, this);
    }

    m_infoBar = new wxInfoBar(this, wxID_ANY);
    // With a button of its own the bar no longer shows wxWidgets' default close button. Hiding it
    // therefore goes through OnHideInfoBar, which also clears the remembered text and fits the
    // dialog.
    m_infoBar->AddButton(kInfoBarHideId, "Hide");
    m_infoBar->Bind(wxEVT_BUTTON, &LoggingDialog::OnHideInfoBar, this, kInfoBarHideId);
    // Without effects the bar appears and vanishes at once, so the layout does not have to follow
    // an animation.
    m_infoBar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    // Only the dialog's own sizer is searched, not the ones nested in it.
    if (GetSizer() != nullptr) {
        GetSizer()->Replace(placeholder, m_infoBar, false);
    }
    // Replace takes the placeholder out of the sizer but does not destroy the window, so it would
    // otherwise still be drawn at its old place.
    placeholder->Hide();

    CreateNodeList(nodePanel);

    const logging_rules::TimeParts flashTime = logging_rules::SplitSeconds(settings.flashTimerSeconds);
    hours->SetValue(flashTime.hours);
    minutes->SetValue(flashTime.minutes);
    seconds->SetValue(flashTime.seconds);
    flashTimer->SetValue(settings.flashTimerEnabled);
    // SetValue on a check box sends no event, so OnCheckUseFlashTimer does not run for the stored
    // setting and the panel has to be matched to the box here.
    if (wxWindow* flashTimerPanel = FindWindow("config_logging_flash_timer_panel")) {
        flashTimerPanel->Enable(flashTimer->IsChecked());
    }

    // Outside expert mode the second entry is removed, and entries after it move down by one. The
    // same position can therefore mean a different choice in each mode. The count test covers a
    // layout that has fewer entries.
    if (mainFrame->GetUserMode() != USER_MODE_EXPERT && exist->GetCount() > 1) {
        exist->Delete(1);
    }
    startFlash->SetValue(settings.loggingStartFlash);
    convert->SetValue(settings.loggingConvert);
    fillLoss->SetValue(settings.loggingFillLoss);

    // Runs after the choice has been cut down to the user mode, so the settings meet the final
    // list of entries.
    LoadLoggingSettings();

    const wxSize iconSize(16, 16);
    exportSettings->SetBitmap(TavorinStudio::GetBitmapBundle("preferences-system-4", iconSize, false));
    exportSettings->SetBitmapDisabled(TavorinStudio::GetBitmapBundle("preferences-system-4", iconSize, true));
    exportSettings->SetBitmapPosition(wxLEFT);

    InitToolbar();
    InitializeTooltips();
    // Cleared last, once the controls have their first values and the tool bar and tooltips are
    // set up.
    m_initialising = false;
}

LoggingDialog::~LoggingDialog() = default;

// Looked up anew on each call, not stored. The result is null when the layout has no such book, so
// each caller here tests it.
wxBookCtrlBase* LoggingDialog::Book() const { return FindControl<wxBookCtrlBase>(this, "config_logging_book"); }

// Builds the list in code, since the layout only offers an empty panel. The panel becomes its
// parent and so destroys it along with itself.
void LoggingDialog::CreateNodeList(wxWindow* panel)
{
    m_nodeList = new wxCheckedListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxLC_REPORT | wxLC_SINGLE_SEL | wxCLIP_CHILDREN);
    // The layout may leave the panel without a sizer, and the list needs one to grow with the
    // panel.
    if (panel->GetSizer() == nullptr) {
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    panel->GetSizer()->Add(m_nodeList, 1, wxEXPAND);
    // Widths are counted in characters of the list's own font, so the columns grow with a larger
    // font. The last column fits its header instead.
    const int charWidth = m_nodeList->GetCharWidth();
    m_nodeList->InsertCheckColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 5 * charWidth);
    // The header is given as UTF-8 bytes, and FromUTF8 reads them the same way whatever the
    // locale's encoding is.
    m_nodeList->InsertColumn(1, wxString::FromUTF8("\xE2\x96\xB6 "), wxLIST_FORMAT_LEFT, 5 * charWidth);
    m_nodeList->InsertColumn(2, "NodeID", wxLIST_FORMAT_LEFT, 13 * charWidth);
    m_nodeList->InsertColumn(3, "Timer", wxLIST_FORMAT_LEFT, 10 * charWidth);
    m_nodeList->InsertColumn(4, "Logging Data From:", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
    m_nodeList->EnableHeaderCheckbox(false);
    // Column 2 is the NodeID column, so the list starts out ordered by node. Moving columns means
    // changing this number too.
    m_nodeList->SetSortColumn(2);
    // Ticking a box, clearing it and clicking a header all go to one handler.
    m_nodeList->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &LoggingDialog::OnNodeListEvent, this);
    m_nodeList->Bind(wxEVT_LIST_END_LABEL_EDIT, &LoggingDialog::OnNodeListEvent, this);
    m_nodeList->Bind(wxEVT_LIST_COL_CLICK, &LoggingDialog::OnNodeListEvent, this);
}

// ---- Page tool bar ----

void LoggingDialog::InitToolbar()
{
    wxBookCtrlBase* book = Book();
    auto* panel = FindControl<wxPanel>(this, "config_logging_toolbar_panel");
    if (book == nullptr || panel == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "LoggingDialog: InitToolbarAndBitmaps resource unavailable");
        return;
    }
    // The configured size counts only from 24 upwards: 16 gives 24, and 32 stays 32.
    const int side = std::max(24, static_cast<int>(m_mainFrame->GetConfig().toolbarBitmapSize));
    const wxSize size(side, side);
    const wxBitmapBundle fileBitmap = TavorinStudio::GetBitmapBundle("text-x-hex", size, false);
    const wxBitmapBundle flashBitmap = TavorinStudio::GetBitmapBundle("media-flash", size, false);
    // The bar and its tools are created on the first call only. A later call keeps them, with
    // their IDs and bindings, and only renews the bitmaps, for instance after the configured size
    // has changed.
    if (m_pageToolbar == nullptr) {
        m_pageToolbar = new wxAuiToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxAUI_TB_TEXT | wxAUI_TB_PLAIN_BACKGROUND);
        if (panel->GetSizer() == nullptr) {
            panel->SetSizer(new wxBoxSizer(wxVERTICAL));
        }
        panel->GetSizer()->Add(m_pageToolbar, 0, wxEXPAND);
        // IDs are reserved at run time so that they do not clash with those of the layout. ShowTab
        // and OnToolbar need them again, hence the members.
        m_fileToolId = wxWindow::NewControlId();
        m_flashToolId = wxWindow::NewControlId();
        // Two radio tools next to each other form a group, so switching one on switches the other
        // off.
        m_pageToolbar->AddTool(m_fileToolId, "Log to File", fileBitmap, wxEmptyString, wxITEM_RADIO);
        m_pageToolbar->AddTool(m_flashToolId, "Log to Flash", flashBitmap, wxEmptyString, wxITEM_RADIO);
        m_pageToolbar->Bind(wxEVT_TOOL, &LoggingDialog::OnToolbar, this, m_fileToolId);
        m_pageToolbar->Bind(wxEVT_TOOL, &LoggingDialog::OnToolbar, this, m_flashToolId);
        // The book may already stand on the flash page, so the pressed tool follows the page and
        // not a fixed default.
        m_pageToolbar->ToggleTool(book->GetSelection() == 1 ? m_flashToolId : m_fileToolId, true);
    }
    m_pageToolbar->SetToolBitmap(m_fileToolId, fileBitmap);
    m_pageToolbar->SetToolBitmap(m_flashToolId, flashBitmap);
    // wxAuiToolBar measures and places its tools only in Realize, so it has to follow each change
    // of the bitmaps. Layout then gives the bar its new height.
    m_pageToolbar->Realize();
    Layout();
}

// Takes the page from the state of the tools, not from the event, so one handler serves both.
void LoggingDialog::OnToolbar(wxCommandEvent& /*event*/)
{
    wxBookCtrlBase* book = Book();
    if (book == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "LoggingDialog: OnToolbar resource unavailable");
        return;
    }
    // The file tool pressed gives page 0; anything else, a missing tool bar included, gives page
    // 1.
    book->SetSelection(m_pageToolbar != nullptr && m_pageToolbar->GetToolToggled(m_fileToolId) ? 0 : 1);
}

// Brings the dialog to the front on the given page. A page number past the end leaves the current
// page, but the window is still shown.
void LoggingDialog::ShowTab(unsigned page)
{
    wxBookCtrlBase* book = Book();
    if (book == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: ShowTab resource unavailable");
        return;
    }
    if (page < book->GetPageCount()) {
        // Unlike ChangeSelection, SetSelection sends the page events, so OnPageChange also runs
        // for a switch made here.
        book->SetSelection(page);
        if (m_pageToolbar != nullptr) {
            // Setting the page does not press a tool, so the bar is matched by hand. ToggleTool
            // sends no tool event, so OnToolbar is not called back.
            m_pageToolbar->ToggleTool(page == 1 ? m_flashToolId : m_fileToolId, true);
            m_pageToolbar->Refresh();
        }
    }
    TavorinStudio::ShowOnTop(this);
}

// ---- Info bar, showing and closing ----

void LoggingDialog::ShowInfoBar(const wxString& text, int flags)
{
    wxString shown = text;
    // One trailing line break is removed, as it would add an empty line to the bar: "Done\n"
    // becomes "Done". A text of just "\n" ends up empty and leaves the present message alone.
    if (shown.EndsWith("\n")) {
        shown.RemoveLast();
    }
    if (shown.empty() || m_infoBar == nullptr) {
        return;
    }
    m_infoBar->ShowMessage(shown, flags);
    // The text is kept as it was shown, without the line break, together with its flags.
    // DismissInfoBar clears both.
    m_infoBarText = shown;
    m_infoBarFlags = flags;
}

// The remembered text and flags are cleared even if the bar is already hidden or was never
// created.
void LoggingDialog::DismissInfoBar()
{
    if (m_infoBar != nullptr && m_infoBar->IsShown()) {
        m_infoBar->Dismiss();
    }
    m_infoBarText.clear();
    m_infoBarFlags = 0;
}

void LoggingDialog::OnHideInfoBar(wxCommandEvent& /*event*/)
{
    DismissInfoBar();
    // Shrinks the dialog by the space the bar took. DismissInfoBar leaves this out, so a call from
    // code does not resize the window.
    Fit();
}

// The window is hidden and not destroyed, so its settings and node list remain for the next
// ShowTab.
void LoggingDialog::OnButtonClose(wxCommandEvent& /*event*/) { Hide(); }

// Finds all controls before setting any text, so a layout that lacks one gets no tooltips at all
// and a log entry instead.
void LoggingDialog::InitializeTooltips()
{
    std::vector<wxWindow*> controls;
    for (const HelpText& help : kHelpTexts) {
        controls.push_back(FindWindow(help.control));
    }
    wxWindow* exist = FindWindow(kExistChoice);
    if (exist == nullptr || std::find(controls.begin(), controls.end(), nullptr) != controls.end()) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: InitializeTooltips resource unavailable");
        return;
    }
    // The controls were collected in table order, so one index fits both the control and its text.
    for (size_t index = 0; index < kHelpTexts.size(); ++index) {
        controls[index]->SetToolTip(kHelpTexts[index].text);
    }
    exist->SetToolTip(logging_rules::ExistBehaviourHelp(m_mainFrame->GetUserMode() > 1));
}

void LoggingDialog::OnCheckUseFlashTimer(wxCommandEvent& /*event*/)
{
    auto* box = FindControl<wxCheckBox>(this, "config_logging_flash_use_timer");
    wxWindow* panel = FindWindow("config_logging_flash_timer_panel");
    if (box == nullptr || panel == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: OnCheckUseFlashTimer resource unavailable");
        return;
    }
    // Disabling the panel disables the hour, minute and second fields in it as well.
    panel->Enable(box->IsChecked());
}

// ---- Connection updates ----

void LoggingDialog::OnSerialUpdate(const wxString& port, bool connected, bool /*unused*/, bool stateChanged)
{
    // The stored states go before the calls further down, which would otherwise refresh the dialog
    // from those of a closed connection.
    if (!connected) {
        // The node rows of a closed connection start afresh when it comes back.
        m_nodeChecked.erase(port);
        m_flashLogging.erase(port);
        m_mainFrame->StopFlashTimer(port, -1);
        // The list shows one port at a time, so rows of another port are left alone.
        if (m_nodeList != nullptr && m_listPort == port) {
            // Its rows go too, so that their states are not remembered anew.
            m_nodeList->DeleteAllItems();
        }
    }
    UpdateNodeID(-1);
    LoadLoggingSettings();
    // Ports whose name starts with "log:" skip the column update and the stopping of a log, but
    // the buttons and other items are still refreshed.
    if (!port.StartsWith("log:")) {
        if (port == m_mainFrame->GetSerial()) {
            UpdateLoggingFromColumn(port, 0);
        }
        // Logging is ended only when the connection has just gone, not on a repeated report that
        // it is closed. The reason passed on marks it as a lost connection.
        if (!connected && stateChanged && !port.empty() && IsLogging(port)) {
            SetLogging(port, false, LOGGING_UPDATE_CONNECTION_GONE);
        }
    }
    // The argument is true only if the port that closed is the one currently selected in the main
    // frame.
    UpdateButtons(port == m_mainFrame->GetSerial() && !connected);
    UpdateGUIItems();
}
